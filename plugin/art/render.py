#!/usr/bin/env python3
"""Renders the plugin's images from the drawings below.

Every picture is written as SVG into plugin/art/svg/ and rendered with rsvg-convert (Debian
package librsvg2-bin) into plugin/com.vorn.streamdeck.sdPlugin/images/. The typeface is copied
from the Debian package fonts-lato. Run from anywhere: python3 plugin/art/render.py
"""

import math
import pathlib
import shutil
import struct
import subprocess
import zlib

ART = pathlib.Path(__file__).resolve().parent
PLUGIN = ART.parent / "com.vorn.streamdeck.sdPlugin"
IMAGES = PLUGIN / "images"
SVG_DIR = ART / "svg"
FONT_SOURCE = pathlib.Path("/usr/share/fonts/truetype/lato/Lato-Bold.ttf")
FONT_LICENCE_SOURCE = pathlib.Path("/usr/share/doc/fonts-lato/copyright")

WHITE = "#ffffff"


# ---------------------------------------------------------------------------------------------
# Emblems: each draws into a 100 x 100 box in the colour `c`, with details cut in `d`.


def star_points(cx, cy, outer, inner, points, rotation=-90):
    out = []
    for i in range(points * 2):
        r = outer if i % 2 == 0 else inner
        a = math.radians(rotation + i * 180 / points)
        out.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return " ".join(out)


def sparkle(cx, cy, r, c):
    return f'<polygon points="{star_points(cx, cy, r, r * 0.28, 4)}" fill="{c}"/>'


def gear_path(cx, cy, outer, inner, teeth):
    pts = []
    for i in range(teeth * 4):
        a = 2 * math.pi * i / (teeth * 4)
        r = outer if i % 4 in (1, 2) else inner
        pts.append(f"{cx + r * math.cos(a):.2f},{cy + r * math.sin(a):.2f}")
    return "M" + " L".join(pts) + " Z"


def emblem_vault(c, d):
    spokes = "".join(
        f'<line x1="50" y1="50" x2="{50 + 17 * math.cos(math.radians(a)):.1f}" '
        f'y2="{50 + 17 * math.sin(math.radians(a)):.1f}" stroke="{c}" stroke-width="5" '
        f'stroke-linecap="round"/>'
        for a in (45, 135, 225, 315))
    return (f'<rect x="10" y="12" width="80" height="76" rx="10" fill="{c}"/>'
            f'<rect x="18" y="20" width="64" height="60" rx="6" fill="{d}"/>'
            f'<circle cx="50" cy="50" r="22" fill="none" stroke="{c}" stroke-width="5"/>'
            f'{spokes}<circle cx="50" cy="50" r="6" fill="{c}"/>'
            f'<rect x="18" y="88" width="12" height="6" fill="{c}"/>'
            f'<rect x="70" y="88" width="12" height="6" fill="{c}"/>')


def emblem_glimmer(c, d):
    return (f'<polygon points="50,6 90,42 50,94 10,42" fill="{c}"/>'
            f'<polyline points="10,42 90,42" stroke="{d}" stroke-width="3" fill="none"/>'
            f'<polyline points="30,24 38,42 50,94 62,42 70,24" stroke="{d}" stroke-width="3" '
            f'fill="none" stroke-linejoin="round"/>')


def emblem_dust(c, d):
    return sparkle(42, 52, 40, c) + sparkle(80, 22, 16, c) + sparkle(80, 82, 11, c)


def emblem_shards(c, d):
    return (f'<polygon points="8,94 22,30 40,94" fill="{c}"/>'
            f'<polygon points="32,94 54,4 76,94" fill="{c}"/>'
            f'<polygon points="66,94 82,44 96,94" fill="{c}"/>'
            f'<polyline points="54,4 56,94" stroke="{d}" stroke-width="3" fill="none"/>'
            f'<polyline points="22,30 26,94" stroke="{d}" stroke-width="2.5" fill="none"/>'
            f'<polyline points="82,44 80,94" stroke="{d}" stroke-width="2.5" fill="none"/>')


def emblem_envelope(c, d):
    return (f'<rect x="8" y="20" width="84" height="60" rx="6" fill="{c}"/>'
            f'<polyline points="12,26 50,56 88,26" stroke="{d}" stroke-width="5" fill="none" '
            f'stroke-linejoin="round"/>'
            f'<line x1="12" y1="76" x2="40" y2="50" stroke="{d}" stroke-width="3"/>'
            f'<line x1="88" y1="76" x2="60" y2="50" stroke="{d}" stroke-width="3"/>')


def emblem_chest(c, d):
    return (f'<path d="M10,44 Q10,14 50,14 Q90,14 90,44 Z" fill="{c}"/>'
            f'<rect x="10" y="48" width="80" height="40" rx="4" fill="{c}"/>'
            f'<rect x="10" y="44" width="80" height="4" fill="{d}"/>'
            f'<rect x="42" y="38" width="16" height="20" rx="3" fill="{d}"/>'
            f'<circle cx="50" cy="47" r="3" fill="{c}"/>'
            f'<line x1="30" y1="16" x2="30" y2="88" stroke="{d}" stroke-width="3"/>'
            f'<line x1="70" y1="16" x2="70" y2="88" stroke="{d}" stroke-width="3"/>')


def emblem_crystal(c, d):
    return (f'<polygon points="50,4 74,28 74,76 50,96 26,76 26,28" fill="{c}"/>'
            f'<polyline points="26,28 50,40 74,28" stroke="{d}" stroke-width="3" fill="none"/>'
            f'<line x1="50" y1="40" x2="50" y2="96" stroke="{d}" stroke-width="3"/>')


def emblem_prism(c, d):
    return (f'<line x1="2" y1="58" x2="36" y2="52" stroke="{c}" stroke-width="5"/>'
            f'<polygon points="44,12 82,84 6,84" fill="{c}" transform="translate(10,0)"/>'
            f'<polygon points="54,30 72,66 36,66" fill="{d}"/>'
            f'<line x1="70" y1="56" x2="98" y2="44" stroke="{c}" stroke-width="4"/>'
            f'<line x1="70" y1="60" x2="98" y2="62" stroke="{c}" stroke-width="4"/>'
            f'<line x1="70" y1="64" x2="98" y2="80" stroke="{c}" stroke-width="4"/>')


def emblem_power(c, d):
    return (f'<polygon points="50,4 92,46 74,46 50,22 26,46 8,46" fill="{c}"/>'
            f'<polygon points="50,40 92,82 74,82 50,58 26,82 8,82" fill="{c}"/>'
            f'<rect x="40" y="86" width="20" height="10" rx="2" fill="{c}"/>')


def emblem_shield(c, d):
    return (f'<path d="M50,4 L88,18 L88,48 Q88,80 50,96 Q12,80 12,48 L12,18 Z" fill="{c}"/>'
            f'<path d="M50,18 L74,27 L74,48 Q74,70 50,82 Z" fill="{d}"/>')


def emblem_artifact(c, d):
    return (f'<polygon points="50,4 90,27 90,73 50,96 10,73 10,27" fill="{c}"/>'
            f'<circle cx="50" cy="50" r="22" fill="{d}"/>'
            f'<circle cx="50" cy="50" r="11" fill="{c}"/>')


def emblem_vanguard(c, d):
    return (f'<path d="M50,4 L90,20 L84,62 Q76,84 50,96 Q24,84 16,62 L10,20 Z" fill="{c}"/>'
            f'<polygon points="26,30 40,30 50,60 60,30 74,30 56,78 44,78" fill="{d}"/>')


def emblem_gambit(c, d):
    return (f'<circle cx="50" cy="50" r="44" fill="{c}"/>'
            f'<circle cx="50" cy="50" r="34" fill="{d}"/>'
            f'<polygon points="50,22 76,66 24,66" fill="{c}"/>'
            f'<polygon points="50,40 62,60 38,60" fill="{d}"/>')


def emblem_crucible(c, d):
    return (f'<path d="M50,4 C60,24 84,38 82,64 C80,86 64,96 50,96 C36,96 18,86 18,64 '
            f'C18,46 32,38 34,22 C42,30 44,40 44,48 C52,36 54,20 50,4 Z" fill="{c}"/>'
            f'<path d="M50,56 C58,66 66,72 64,82 C62,90 56,92 50,92 C44,92 36,88 36,80 '
            f'C36,70 46,66 50,56 Z" fill="{d}"/>')


def emblem_trials(c, d):
    return (f'<polygon points="50,6 96,90 4,90" fill="{c}"/>'
            f'<path d="M24,66 Q50,38 76,66 Q50,90 24,66 Z" fill="{d}"/>'
            f'<circle cx="50" cy="66" r="9" fill="{c}"/>')


def emblem_banner(c, d):
    return (f'<rect x="18" y="4" width="7" height="92" rx="3" fill="{c}"/>'
            f'<polygon points="25,10 88,10 74,34 88,58 25,58" fill="{c}"/>'
            f'<polygon points="38,22 60,22 52,34 60,46 38,46" fill="{d}"/>')


def emblem_trophy(c, d):
    return (f'<path d="M24,8 L76,8 L76,34 Q76,62 50,66 Q24,62 24,34 Z" fill="{c}"/>'
            f'<path d="M24,16 L10,16 Q8,40 28,46" stroke="{c}" stroke-width="6" fill="none"/>'
            f'<path d="M76,16 L90,16 Q92,40 72,46" stroke="{c}" stroke-width="6" fill="none"/>'
            f'<rect x="44" y="64" width="12" height="16" fill="{c}"/>'
            f'<rect x="26" y="80" width="48" height="14" rx="3" fill="{c}"/>'
            f'<polygon points="{star_points(50, 32, 14, 6, 5)}" fill="{d}"/>')


def emblem_active_star(c, d):
    return (f'<circle cx="50" cy="50" r="46" fill="none" stroke="{c}" stroke-width="7"/>'
            f'<polygon points="{star_points(50, 52, 34, 14, 5)}" fill="{c}"/>'
            f'<circle cx="50" cy="4" r="7" fill="{c}"/>')


def emblem_gunsmith(c, d):
    return (f'<path d="{gear_path(50, 50, 46, 36, 10)}" fill="{c}"/>'
            f'<circle cx="50" cy="50" r="20" fill="{d}"/>'
            f'<circle cx="50" cy="50" r="9" fill="{c}"/>')


# ---------------------------------------------------------------------------------------------
# Key backgrounds, 144 x 144: a dark field in the figure's colour, its emblem, and a darker band
# where the action draws its white text.


def shade(hex_colour, factor):
    r, g, b = (int(hex_colour[i:i + 2], 16) for i in (1, 3, 5))
    mix = (lambda v: round(v * factor)) if factor < 1 else (
        lambda v: round(v + (255 - v) * (factor - 1)))
    return "#{:02x}{:02x}{:02x}".format(*(max(0, min(255, mix(v))) for v in (r, g, b)))


def background(colour, emblems, band):
    """`emblems`: list of (emblem, centre x, centre y, size); `band`: (top, bottom) of the text."""
    light, dark, deep = shade(colour, 1.15), shade(colour, 0.45), shade(colour, 0.2)
    body = [
        '<defs>'
        f'<radialGradient id="field" cx="50%" cy="38%" r="75%">'
        f'<stop offset="0" stop-color="{light}"/><stop offset="0.55" stop-color="{colour}"/>'
        f'<stop offset="1" stop-color="{dark}"/></radialGradient>'
        '</defs>',
        '<rect width="144" height="144" fill="url(#field)"/>',
    ]
    for emblem, x, y, size in emblems:
        s = size / 100
        body.append(f'<g transform="translate({x - size / 2} {y - size / 2}) scale({s})" '
                    f'opacity="0.95">{emblem(shade(colour, 1.75), shade(colour, 0.6))}</g>')
    top, bottom = band
    body.append(
        '<defs><linearGradient id="band" x1="0" y1="0" x2="0" y2="1">'
        f'<stop offset="0" stop-color="{deep}" stop-opacity="0"/>'
        f'<stop offset="0.3" stop-color="{deep}" stop-opacity="0.78"/>'
        f'<stop offset="0.7" stop-color="{deep}" stop-opacity="0.78"/>'
        f'<stop offset="1" stop-color="{deep}" stop-opacity="{0.78 if bottom >= 144 else 0}"/>'
        '</linearGradient></defs>'
        f'<rect x="0" y="{top}" width="144" height="{bottom - top}" fill="url(#band)"/>')
    return body


BOTTOM_BAND = (86, 144)
TOP_EMBLEM = (72, 50, 66)  # centre x, centre y, size above a bottom band

BACKGROUNDS = {
    "vault/Vault": ("#2e5d8c", [(emblem_vault, *TOP_EMBLEM)], BOTTOM_BAND),
    "vault/Glimmer": ("#1b8a86", [(emblem_glimmer, *TOP_EMBLEM)], BOTTOM_BAND),
    "vault/Dust": ("#7a3fa8", [(emblem_dust, *TOP_EMBLEM)], BOTTOM_BAND),
    "vault/Shards": ("#b0641e", [(emblem_shards, *TOP_EMBLEM)], BOTTOM_BAND),
    # Its count or percentage sits in the middle, on baseline 84.
    "postmaster/postmaster": ("#6b5a34", [(emblem_envelope, 72, 30, 52)], (52, 100)),
    "postmaster/spoils": ("#a8841e", [(emblem_chest, *TOP_EMBLEM)], BOTTOM_BAND),
    "postmaster/ascendantShards": ("#2f7fb8", [(emblem_crystal, *TOP_EMBLEM)], BOTTOM_BAND),
    "postmaster/enhancementPrisms": ("#8e3a8e", [(emblem_prism, *TOP_EMBLEM)], BOTTOM_BAND),
    # The combined view writes base and artifact at x = 50 on baselines 34 and 80, and the total
    # at the bottom: small emblems name the two upper figures on the left.
    "max-power/All": ("#8c2a2a", [(emblem_shield, 27, 25, 30), (emblem_artifact, 27, 71, 30)],
                      (92, 144)),
    "max-power/Total": ("#a07a1a", [(emblem_power, *TOP_EMBLEM)], BOTTOM_BAND),
    "max-power/Base": ("#3e5470", [(emblem_shield, *TOP_EMBLEM)], BOTTOM_BAND),
    "max-power/Artifact": ("#2e7d4f", [(emblem_artifact, *TOP_EMBLEM)], BOTTOM_BAND),
    "metrics/Vanguard": ("#2b4f9e", [(emblem_vanguard, 72, 48, 62)], (82, 144)),
    "metrics/Gambit": ("#2f8a4a", [(emblem_gambit, 72, 48, 62)], (82, 144)),
    "metrics/Crucible": ("#a8322d", [(emblem_crucible, 72, 48, 62)], (82, 144)),
    "metrics/Trials": ("#b8962a", [(emblem_trials, 72, 48, 62)], (82, 144)),
    "metrics/IronBanner": ("#b0521e", [(emblem_banner, 72, 48, 62)], (82, 144)),
    "metrics/Triumphs": ("#7b5aa6", [(emblem_trophy, 72, 48, 62)], (82, 144)),
    "metrics/TriumphsActive": ("#2f9484", [(emblem_active_star, 72, 48, 62)], (82, 144)),
    "metrics/Gunsmith": ("#69737c", [(emblem_gunsmith, 72, 48, 62)], (82, 144)),
}


# ---------------------------------------------------------------------------------------------
# Item frames (drawn over the icon in a 90-pixel square, so made at that size), the equipped
# mark (21 pixels) and the metrics shadow (144 pixels, drawn at its own size).


def frame(colour, accent, corner):
    parts = [
        f'<path fill-rule="evenodd" fill="{colour}" d="M0,0 H90 V90 H0 Z M4,4 V86 H86 V4 Z"/>',
        f'<rect x="4.5" y="4.5" width="81" height="81" fill="none" stroke="{accent}" '
        f'stroke-width="1" stroke-opacity="0.7"/>',
    ]
    if corner:
        parts.append(f'<polygon points="74,0 90,0 90,16" fill="{colour}"/>'
                     f'<polygon points="80,2 88,2 88,10" fill="{accent}"/>')
    return parts


SMALL = {
    "item/exotic": (90, 90, frame("#cfa92e", "#fff1b0", True)),
    "item/legendary": (90, 90, frame("#5b3a86", "#b89be0", False)),
    "item/equipped-mark": (21, 21, [
        '<circle cx="10.5" cy="10.5" r="9.5" fill="#ffffff" stroke="#1d2a3a" stroke-width="1.5"/>',
        '<polyline points="5.5,11 9,14.5 15.5,7" fill="none" stroke="#1d6fd0" stroke-width="2.6" '
        'stroke-linecap="round" stroke-linejoin="round"/>',
    ]),
    "shadow": (144, 144, [
        '<defs><linearGradient id="s" x1="0" y1="0" x2="0" y2="1">'
        '<stop offset="0" stop-color="#000" stop-opacity="0"/>'
        '<stop offset="0.45" stop-color="#000" stop-opacity="0"/>'
        '<stop offset="0.72" stop-color="#000" stop-opacity="0.6"/>'
        '<stop offset="1" stop-color="#000" stop-opacity="0.8"/></linearGradient></defs>',
        '<rect width="144" height="144" fill="url(#s)"/>',
    ]),
}


# ---------------------------------------------------------------------------------------------
# Icons for the host's action list (20 and 40 pixels, white on transparent), the plugin (256
# and 512) and the category (28 and 56).


def glyph_refresh(c):
    return (f'<path d="M80,50 A30,30 0 1 1 71,29" fill="none" stroke="{c}" stroke-width="10" '
            f'stroke-linecap="round"/><polygon points="60,14 88,18 78,44" fill="{c}"/>')


def glyph_app(c):
    return (f'<rect x="8" y="16" width="84" height="68" rx="8" fill="none" stroke="{c}" '
            f'stroke-width="9"/><rect x="8" y="16" width="84" height="18" rx="6" fill="{c}"/>')


def glyph_search(c):
    return (f'<circle cx="42" cy="42" r="26" fill="none" stroke="{c}" stroke-width="10"/>'
            f'<line x1="62" y1="62" x2="88" y2="88" stroke="{c}" stroke-width="13" '
            f'stroke-linecap="round"/>')


def glyph_randomize(c):
    dots = "".join(f'<circle cx="{x}" cy="{y}" r="7" fill="#000"/>'
                   for x, y in ((32, 32), (50, 50), (68, 68), (68, 32), (32, 68)))
    return (f'<mask id="m"><rect width="100" height="100" fill="#fff"/>{dots}</mask>'
            f'<rect x="10" y="10" width="80" height="80" rx="14" fill="{c}" mask="url(#m)"/>')


def glyph_metrics(c):
    return "".join(f'<rect x="{x}" y="{y}" width="18" height="{88 - y}" rx="3" fill="{c}"/>'
                   for x, y in ((10, 52), (41, 22), (72, 40)))


def glyph_farming(c, filled):
    leaf = (f'<path d="M50,88 C50,60 50,40 50,30" stroke="{c}" stroke-width="8" fill="none" '
            f'stroke-linecap="round"/>'
            f'<path d="M50,52 C30,54 12,40 10,14 C36,14 50,28 50,52 Z" '
            f'fill="{c if filled else "none"}" stroke="{c}" stroke-width="6"/>'
            f'<path d="M50,44 C62,44 86,36 90,10 C64,10 52,24 50,44 Z" '
            f'fill="{c if filled else "none"}" stroke="{c}" stroke-width="6"/>')
    return leaf


def glyph_pull(c):
    return (f'<line x1="50" y1="8" x2="50" y2="58" stroke="{c}" stroke-width="10" '
            f'stroke-linecap="round"/><polygon points="26,46 74,46 50,72" fill="{c}"/>'
            f'<path d="M12,62 V88 H88 V62" fill="none" stroke="{c}" stroke-width="9" '
            f'stroke-linejoin="round"/>')


def glyph_loadout(c):
    return "".join(f'<polygon points="50,{y} 92,{y + 18} 50,{y + 36} 8,{y + 18}" fill="{c}" '
                   f'opacity="{o}"/>' for y, o in ((52, 0.55), (32, 0.8), (12, 1)))


def glyph_rotation(c):
    return (f'<path d="M18,50 A32,32 0 0 1 78,34" fill="none" stroke="{c}" stroke-width="9"/>'
            f'<polygon points="66,22 94,28 80,52" fill="{c}"/>'
            f'<path d="M82,50 A32,32 0 0 1 22,66" fill="none" stroke="{c}" stroke-width="9"/>'
            f'<polygon points="34,78 6,72 20,48" fill="{c}"/>')


def glyph_page(c):
    return (f'<path d="M20,6 H62 L82,26 V94 H20 Z" fill="none" stroke="{c}" stroke-width="8" '
            f'stroke-linejoin="round"/>'
            + "".join(f'<line x1="32" y1="{y}" x2="70" y2="{y}" stroke="{c}" stroke-width="7"/>'
                      for y in (46, 62, 78)))


def glyph_vault(c):
    return (f'<rect x="10" y="12" width="80" height="72" rx="10" fill="none" stroke="{c}" '
            f'stroke-width="9"/><circle cx="50" cy="48" r="17" fill="none" stroke="{c}" '
            f'stroke-width="8"/><rect x="18" y="84" width="14" height="10" fill="{c}"/>'
            f'<rect x="68" y="84" width="14" height="10" fill="{c}"/>')


def glyph_postmaster(c):
    # The envelope's folds are cut out, so the icon stays one colour on transparent.
    return (f'<mask id="fold">{emblem_envelope("#fff", "#000")}</mask>'
            f'<rect width="100" height="100" fill="{c}" mask="url(#fold)"/>')


def glyph_vorn(c):
    return (f'<polygon points="8,14 30,14 50,66 70,14 92,14 60,90 40,90" fill="{c}"/>')


ACTIONS = {
    "refresh": glyph_refresh,
    "app": glyph_app,
    "search": glyph_search,
    "randomize": glyph_randomize,
    "vault": glyph_vault,
    "metrics": glyph_metrics,
    "farming-mode": lambda c: glyph_farming(c, False),
    "pull-item": glyph_pull,
    "loadout": glyph_loadout,
    "postmaster": glyph_postmaster,
    "rotation": glyph_rotation,
    "power": lambda c: emblem_power(c, "none"),
    "page": glyph_page,
}


# ---------------------------------------------------------------------------------------------
# Key faces (72 and 144 pixels): what the host shows on a key before the plugin draws it, or
# when the plugin clears the key's image, and the two states of the farming-mode key. Each is
# the action's glyph in white on a dark field of the action's colour.


KEYS = {
    "refresh": ("#2f6f9e", glyph_refresh),
    "app": ("#3b4f8f", glyph_app),
    "search": ("#5a4a9e", glyph_search),
    "randomize": ("#8e3a6e", glyph_randomize),
    "vault": ("#2e5d8c", glyph_vault),
    "metrics": ("#2f8a4a", glyph_metrics),
    "farming-mode": ("#4f565f", lambda c: glyph_farming(c, False)),
    "farming-mode-on": ("#2f8a3a", lambda c: glyph_farming("#b6f2a4", True)),
    "pull-item": ("#5b3a86", glyph_pull),
    "loadout": ("#3e5470", glyph_loadout),
    "postmaster": ("#6b5a34", glyph_postmaster),
    "rotation": ("#2f7f84", glyph_rotation),
    "power": ("#a07a1a", lambda c: emblem_power(c, "none")),
    "page": ("#4a5568", glyph_page),
}


def key_face(colour, glyph):
    return ['<defs><radialGradient id="face" cx="50%" cy="40%" r="75%">'
            f'<stop offset="0" stop-color="{shade(colour, 0.95)}"/>'
            f'<stop offset="1" stop-color="{shade(colour, 0.3)}"/></radialGradient></defs>',
            '<rect width="144" height="144" fill="url(#face)"/>',
            f'<g transform="translate(34 30) scale(0.76)">{glyph(WHITE)}</g>']


def plugin_icon():
    return ['<defs><linearGradient id="p" x1="0" y1="0" x2="1" y2="1">'
            '<stop offset="0" stop-color="#3b4f8f"/><stop offset="1" stop-color="#141a33"/>'
            '</linearGradient></defs>',
            '<rect width="100" height="100" rx="20" fill="url(#p)"/>',
            f'<g transform="translate(18 18) scale(0.64)">{glyph_vorn("#ffffff")}</g>']


# ---------------------------------------------------------------------------------------------


def svg(width, height, view, parts):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {view[0]} {view[1]}">' + "".join(parts) + "</svg>\n")


def read_png_rgba(data):
    """The RGBA rows of an 8-bit RGB or RGBA, non-interlaced PNG (what rsvg-convert writes)."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    at, idat, width, height = 8, b"", 0, 0
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and colour in (2, 6) and interlace == 0
            bpp = 4 if colour == 6 else 3
        elif kind == b"IDAT":
            idat += body
        at += 12 + length
    raw, stride, rows, prior = zlib.decompress(idat), width * bpp, [], bytearray(width * bpp)
    for y in range(height):
        kind = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prior[i]
            c = prior[i - bpp] if i >= bpp else 0
            if kind == 1:
                line[i] = (line[i] + a) & 0xFF
            elif kind == 2:
                line[i] = (line[i] + b) & 0xFF
            elif kind == 3:
                line[i] = (line[i] + (a + b) // 2) & 0xFF
            elif kind == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 0xFF
        prior = line
        if bpp == 3:
            line = b"".join(bytes(line[i:i + 3]) + b"\xff" for i in range(0, stride, 3))
        rows.append(bytes(line))
    return width, height, rows


def write_png_stored(width, height, rows):
    """The same pixels, unfiltered and stored without compression. The plugin decodes these
    images at every key draw: a stored PNG decodes in about half the time of a deflated one
    (measured with libspng on 144-pixel keys), and the packaged plugin, a zip file, compresses
    it again."""
    raw = b"".join(b"\x00" + row for row in rows)

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(
            ">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 0))
            + chunk(b"IEND", b""))


def render(name, width, height, view, parts, stored=True):
    """Writes images/<name>.png; `stored` for the images the plugin itself decodes, the host's
    icons as rsvg-convert writes them."""
    source = SVG_DIR / f"{name}.svg"
    source.parent.mkdir(parents=True, exist_ok=True)
    source.write_text(svg(width, height, view, parts))
    target = IMAGES / f"{name}.png"
    target.parent.mkdir(parents=True, exist_ok=True)
    png = subprocess.run(["rsvg-convert", str(source)], check=True, capture_output=True).stdout
    target.write_bytes(write_png_stored(*read_png_rgba(png)) if stored else png)
    return target


def main():
    for name, (colour, emblems, band) in BACKGROUNDS.items():
        render(name, 144, 144, (144, 144), background(colour, emblems, band))
    # "dust" and "brightDust" keys show the same count on the same picture, in two files.
    shutil.copyfile(IMAGES / "vault/Dust.png", IMAGES / "vault/BrightDust.png")

    for name, (w, h, parts) in SMALL.items():
        render(name, w, h, (w, h), parts)

    for name, glyph in ACTIONS.items():
        parts = [glyph(WHITE)]
        render(f"actions/{name}", 20, 20, (100, 100), parts, stored=False)
        render(f"actions/{name}@2x", 40, 40, (100, 100), parts, stored=False)

    for name, (colour, glyph) in KEYS.items():
        parts = key_face(colour, glyph)
        render(f"keys/{name}", 72, 72, (144, 144), parts, stored=False)
        render(f"keys/{name}@2x", 144, 144, (144, 144), parts, stored=False)

    render("plugin", 256, 256, (100, 100), plugin_icon(), stored=False)
    render("plugin@2x", 512, 512, (100, 100), plugin_icon(), stored=False)
    render("category", 28, 28, (100, 100), [glyph_vorn(WHITE)], stored=False)
    render("category@2x", 56, 56, (100, 100), [glyph_vorn(WHITE)], stored=False)

    shutil.copyfile(FONT_SOURCE, PLUGIN / "GothamBold.ttf")
    (PLUGIN / "GothamBold-LICENSE.txt").write_text(
        "GothamBold.ttf is Lato Bold 2.0 by Lukasz Dziedzic, unmodified, taken from Debian's\n"
        "fonts-lato package; the plugin loads its typeface under that file name. It is\n"
        "distributed under the SIL Open Font License 1.1, reproduced below with its copyright.\n\n"
        + FONT_LICENCE_SOURCE.read_text())


if __name__ == "__main__":
    main()

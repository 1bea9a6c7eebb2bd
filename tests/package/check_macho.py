#!/usr/bin/env python3
"""Checks a macOS executable, universal or of one architecture, without running it.

For each slice:
  - LC_BUILD_VERSION names macOS, and its minimum equals the manifest's mac MinimumVersion;
  - the code signature (LC_CODE_SIGNATURE), required on arm64: an ad-hoc signature whose
    CodeDirectory hashes, recomputed here with SHA-256, match every page of the slice up to the
    signature and every blob of the signature that a special slot names;
  - every symbol it imports is exported, for its architecture, by the libSystem stub (.tbd) it
    was linked against, and none is a weak import (a function the headers say the oldest macOS
    targeted may lack).
Prints what it found, one line a slice; exits 1 with the problems otherwise.

  check_macho.py FILE MANIFEST TBD
"""

import hashlib
import json
import re
import struct
import sys

FAT_MAGIC = 0xCAFEBABE
MH_MAGIC_64 = 0xFEEDFACF
CPU_TYPES = {0x01000007: "x86_64", 0x0100000C: "arm64"}

LC_SYMTAB = 0x2
LC_LOAD_DYLIB = 0xC
LC_CODE_SIGNATURE = 0x1D
LC_BUILD_VERSION = 0x32
PLATFORM_MACOS = 1

CSMAGIC_EMBEDDED_SIGNATURE = 0xFADE0CC0
CSMAGIC_CODEDIRECTORY = 0xFADE0C02
CSSLOT_CODEDIRECTORY = 0
CS_ADHOC = 0x2
CS_HASHTYPE_SHA256 = 2

N_TYPE = 0x0E
N_UNDF = 0x0
N_EXT = 0x01
N_STAB = 0xE0
N_WEAK_REF = 0x0040


def slices(data):
    """(architecture, offset, size) of each slice."""
    (magic,) = struct.unpack_from(">I", data, 0)
    if magic == FAT_MAGIC:
        (count,) = struct.unpack_from(">I", data, 4)
        result = []
        for i in range(count):
            cputype, _, offset, size, _ = struct.unpack_from(">iiIII", data, 8 + 20 * i)
            result.append((CPU_TYPES.get(cputype & 0xFFFFFFFF, hex(cputype)), offset, size))
        return result
    (magic,) = struct.unpack_from("<I", data, 0)
    if magic != MH_MAGIC_64:
        raise ValueError("not a 64-bit Mach-O file")
    (cputype,) = struct.unpack_from("<I", data, 4)
    return [(CPU_TYPES.get(cputype, hex(cputype)), 0, len(data))]


def load_commands(macho):
    (magic, _, _, _, ncmds, _, _, _) = struct.unpack_from("<IiiIIIII", macho, 0)
    if magic != MH_MAGIC_64:
        raise ValueError("a slice is not a 64-bit Mach-O file")
    offset = 32
    for _ in range(ncmds):
        cmd, size = struct.unpack_from("<II", macho, offset)
        yield cmd, offset, size
        offset += size


def version_text(packed):
    return f"{packed >> 16}.{(packed >> 8) & 0xFF}.{packed & 0xFF}"


def version_key(text):
    parts = [int(p) for p in text.split(".")]
    while parts and parts[-1] == 0:
        parts.pop()
    return parts


def check_signature(macho, dataoff, datasize):
    """Problems of the embedded signature at dataoff; empty when every hash matches."""
    problems = []
    blob = macho[dataoff : dataoff + datasize]
    magic, length, count = struct.unpack_from(">III", blob, 0)
    if magic != CSMAGIC_EMBEDDED_SIGNATURE:
        return [f"the signature is no SuperBlob (magic {magic:#x})"]
    if length > datasize:
        return ["the signature's SuperBlob is longer than its load command says"]
    index = {}
    for i in range(count):
        kind, offset = struct.unpack_from(">II", blob, 12 + 8 * i)
        index[kind] = offset
    if CSSLOT_CODEDIRECTORY not in index:
        return ["the signature has no CodeDirectory"]
    cd_at = index[CSSLOT_CODEDIRECTORY]
    (cd_magic, cd_length, _, flags, hash_offset, _, n_special, n_code, code_limit,
     hash_size, hash_type, _, page_shift) = struct.unpack_from(">IIIIIIIIIBBBB", blob, cd_at)
    if cd_magic != CSMAGIC_CODEDIRECTORY:
        return [f"the CodeDirectory's magic is {cd_magic:#x}"]
    if not flags & CS_ADHOC:
        problems.append("the signature is not ad-hoc")
    if hash_type != CS_HASHTYPE_SHA256 or hash_size != 32:
        return problems + [f"the CodeDirectory hashes with type {hash_type}, not SHA-256"]
    if code_limit != dataoff:
        problems.append(f"the signature covers {code_limit} bytes, not the {dataoff} before it")
    page = 1 << page_shift if page_shift else code_limit
    expected_pages = (code_limit + page - 1) // page
    if n_code != expected_pages:
        problems.append(f"{n_code} page hashes for {expected_pages} pages")
    hashes = blob[cd_at + hash_offset : cd_at + hash_offset + n_code * 32]
    bad = [
        i for i in range(min(n_code, expected_pages))
        if hashlib.sha256(macho[i * page : min((i + 1) * page, code_limit)]).digest()
        != hashes[i * 32 : (i + 1) * 32]
    ]
    if bad:
        problems.append(f"{len(bad)} of {n_code} page hashes do not match (first: page {bad[0]})")
    # Special slot n (hashed at -n) holds the hash of the signature's blob of type n.
    for slot in range(1, n_special + 1):
        stored = blob[cd_at + hash_offset - slot * 32 : cd_at + hash_offset - (slot - 1) * 32]
        if slot in index:
            (blob_length,) = struct.unpack_from(">I", blob, index[slot] + 4)
            actual = hashlib.sha256(blob[index[slot] : index[slot] + blob_length]).digest()
            if actual != stored:
                problems.append(f"special slot {slot} does not match its blob")
        elif stored != bytes(32):
            problems.append(f"special slot {slot} names a blob the signature lacks")
    if cd_at + cd_length > length:
        problems.append("the CodeDirectory runs past the SuperBlob")
    return problems


def imports(macho, symtab):
    """(name, weak) of each undefined external symbol."""
    symoff, nsyms, stroff, _ = symtab
    result = []
    for i in range(nsyms):
        strx, ntype, _, desc, _ = struct.unpack_from("<IBBHQ", macho, symoff + 16 * i)
        if ntype & N_STAB or ntype & N_TYPE != N_UNDF or not ntype & N_EXT:
            continue
        end = macho.index(b"\0", stroff + strx)
        result.append((macho[stroff + strx : end].decode(), bool(desc & N_WEAK_REF)))
    return result


def tbd_exports(text, arch):
    """The symbols the stub's libraries export for the architecture (arm64 takes arm64e's)."""
    wanted = {f"{arch}-macos"} | ({"arm64e-macos"} if arch == "arm64" else set())
    symbols = set()
    for document in re.split(r"^--- !tapi-tbd", text, flags=re.M)[1:]:
        for section in re.finditer(
                r"^(?:exports|reexports):\s*\n(.*?)(?=^\S|\Z)", document, flags=re.M | re.S):
            for entry in re.split(r"^\s*- (?=targets:)", section.group(1), flags=re.M)[1:]:
                lists = dict(
                    (key, value) for key, value in
                    re.findall(r"([\w-]+):\s*\[(.*?)\]", entry, flags=re.S))
                targets = {t.strip() for t in lists.get("targets", "").split(",")}
                if not targets & wanted:
                    continue
                for key in ("symbols", "weak-symbols", "thread-local-symbols"):
                    for name in lists.get(key, "").split(","):
                        name = name.strip().strip("'\"")
                        if name:
                            symbols.add(name)
    return symbols


def main():
    if len(sys.argv) != 4:
        print(__doc__.strip().splitlines()[-1].strip(), file=sys.stderr)
        return 2
    path, manifest_path, tbd_path = sys.argv[1:]
    data = open(path, "rb").read()
    manifest = json.load(open(manifest_path, encoding="utf-8"))
    mac = [entry for entry in manifest.get("OS", []) if entry.get("Platform") == "mac"]
    tbd = open(tbd_path, encoding="utf-8").read()
    problems = []
    if not mac:
        problems.append(f"{manifest_path} names no mac platform")
    for arch, start, size in slices(data):
        macho = data[start : start + size]
        say = lambda text: problems.append(f"{arch}: {text}")
        minos = signature = symtab = None
        for cmd, offset, _ in load_commands(macho):
            if cmd == LC_BUILD_VERSION:
                platform, minos = struct.unpack_from("<II", macho, offset + 8)
                if platform != PLATFORM_MACOS:
                    say(f"LC_BUILD_VERSION names platform {platform}, not macOS")
            elif cmd == LC_CODE_SIGNATURE:
                signature = struct.unpack_from("<II", macho, offset + 8)
            elif cmd == LC_SYMTAB:
                symtab = struct.unpack_from("<IIII", macho, offset + 8)
        if minos is None:
            say("no LC_BUILD_VERSION")
        elif mac and version_key(version_text(minos)) != version_key(mac[0]["MinimumVersion"]):
            say(f"the minimum macOS is {version_text(minos)}, the manifest says "
                f"{mac[0]['MinimumVersion']}")
        signature_problems = check_signature(macho, *signature) if signature else []
        for problem in signature_problems:
            say(problem)
        if not signature and arch == "arm64":
            say("no code signature (macOS kills unsigned arm64 code)")
        if symtab is None:
            say("no symbol table")
            continue
        imported = imports(macho, symtab)
        exported = tbd_exports(tbd, arch)
        if not exported:
            say(f"{tbd_path} exports nothing for {arch}")
        missing = sorted(name for name, _ in imported if name not in exported)
        if missing:
            say(f"{len(missing)} imports are not in libSystem: {' '.join(missing[:20])}")
        weak = sorted(name for name, is_weak in imported if is_weak)
        if weak:
            say(f"weak imports: {' '.join(weak)}")
        signed = "unsigned" if not signature else (
            "signed, the signature broken" if signature_problems else
            "signed ad-hoc, pages verified")
        print(f"check: {arch}: {size} bytes, macOS {version_text(minos or 0)} and later, "
              f"{signed}, {len(imported)} imports")
    for problem in problems:
        print(f"check: {problem}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())

// Just enough of PNG to check the plugin's images: their size, and the pixels of 8-bit RGB or
// RGBA images (what rsvg-convert and the art script write).

import fs from "node:fs";
import zlib from "node:zlib";

const SIGNATURE = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

function chunks(data) {
  if (!data.subarray(0, 8).equals(SIGNATURE)) throw new Error("not a PNG file");
  const out = [];
  for (let at = 8; at < data.length;) {
    const length = data.readUInt32BE(at);
    out.push({ type: data.toString("latin1", at + 4, at + 8),
               body: data.subarray(at + 8, at + 8 + length) });
    at += 12 + length;
  }
  return out;
}

export function pngSize(file) {
  const header = chunks(fs.readFileSync(file))[0];
  return { width: header.body.readUInt32BE(0), height: header.body.readUInt32BE(4) };
}

// The image's pixels as RGBA bytes, row after row.
export function pngPixels(file) {
  const all = chunks(fs.readFileSync(file));
  const header = all[0].body;
  const width = header.readUInt32BE(0);
  const height = header.readUInt32BE(4);
  const [depth, colour, , , interlace] = header.subarray(8, 13);
  if (depth !== 8 || (colour !== 2 && colour !== 6) || interlace !== 0) {
    throw new Error(`${file}: unsupported PNG (depth ${depth}, colour type ${colour})`);
  }
  const bpp = colour === 6 ? 4 : 3;
  const raw = zlib.inflateSync(Buffer.concat(all.filter((c) => c.type === "IDAT")
    .map((c) => c.body)));
  const stride = width * bpp;
  const rgba = Buffer.alloc(width * height * 4);
  let prior = Buffer.alloc(stride);
  for (let y = 0; y < height; y += 1) {
    const filter = raw[y * (stride + 1)];
    const line = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; i += 1) {
      const a = i >= bpp ? line[i - bpp] : 0;
      const b = prior[i];
      const c = i >= bpp ? prior[i - bpp] : 0;
      let add = 0;
      if (filter === 1) add = a;
      else if (filter === 2) add = b;
      else if (filter === 3) add = (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c;
        const pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      line[i] = (line[i] + add) & 0xff;
    }
    for (let x = 0; x < width; x += 1) {
      const to = (y * width + x) * 4;
      line.copy(rgba, to, x * bpp, x * bpp + 3);
      rgba[to + 3] = bpp === 4 ? line[x * bpp + 3] : 255;
    }
    prior = line;
  }
  return { width, height, rgba };
}

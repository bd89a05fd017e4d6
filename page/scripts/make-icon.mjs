// Draws the application icon and writes it as an 8-bit RGBA PNG.
//
//   node scripts/make-icon.mjs [size] [output]
//
// Defaults: 1024 and src/assets/app_icon.png. The picture: on a dark navy square with
// curved corners, a gauge (a thick blue arc open at the lower left, white ticks, a white
// needle rising from a ring-shaped hub to the upper right), and at the lower right three
// white bars, the last one shorter, beside a blue triangle pointing down and to the right.
// Shapes are described on a 1024-unit canvas and sampled 4 x 4 times per pixel.
import { writeFileSync } from 'node:fs';
import { encodePng } from './png.mjs';

const size = Number(process.argv[2] ?? 1024);
const output = process.argv[3] ?? new URL('../src/assets/app_icon.png', import.meta.url).pathname;
if (!Number.isInteger(size) || size < 16 || size > 4096) {
  console.error(`Icon size must be a whole number from 16 to 4096, not ${process.argv[2]}`);
  process.exit(1);
}

const NAVY = [15, 23, 42];
const BLUE = [59, 130, 246];
const WHITE = [255, 255, 255];

const clamp = (v, lo, hi) => Math.min(hi, Math.max(lo, v));

function roundedRect(x0, y0, x1, y1, r) {
  return (x, y) => {
    const cx = clamp(x, x0 + r, x1 - r);
    const cy = clamp(y, y0 + r, y1 - r);
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r && x >= x0 && x <= x1 && y >= y0 && y <= y1;
  };
}

function capsule(ax, ay, bx, by, radius) {
  const dx = bx - ax;
  const dy = by - ay;
  const len2 = dx * dx + dy * dy;
  return (x, y) => {
    const t = clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0, 1);
    return (x - ax - t * dx) ** 2 + (y - ay - t * dy) ** 2 <= radius * radius;
  };
}

// Angles in degrees, counter-clockwise from the right, with the y axis pointing up.
const point = (cx, cy, r, deg) => [cx + r * Math.cos((deg * Math.PI) / 180), cy - r * Math.sin((deg * Math.PI) / 180)];

function arc(cx, cy, radius, width, fromDeg, toDeg) {
  const [sx, sy] = point(cx, cy, radius, fromDeg);
  const [ex, ey] = point(cx, cy, radius, toDeg);
  const half = width / 2;
  return (x, y) => {
    const d = Math.hypot(x - cx, y - cy);
    let a = (Math.atan2(cy - y, x - cx) * 180) / Math.PI;
    while (a < fromDeg) a += 360;
    if (a <= toDeg && Math.abs(d - radius) <= half) return true;
    return (x - sx) ** 2 + (y - sy) ** 2 <= half * half || (x - ex) ** 2 + (y - ey) ** 2 <= half * half;
  };
}

const ring = (cx, cy, inner, outer) => (x, y) => {
  const d2 = (x - cx) ** 2 + (y - cy) ** 2;
  return d2 >= inner * inner && d2 <= outer * outer;
};

function triangle(ax, ay, bx, by, cx, cy) {
  const side = (px, py, qx, qy, x, y) => (qx - px) * (y - py) - (qy - py) * (x - px);
  return (x, y) => {
    const s1 = side(ax, ay, bx, by, x, y);
    const s2 = side(bx, by, cx, cy, x, y);
    const s3 = side(cx, cy, ax, ay, x, y);
    return (s1 >= 0 && s2 >= 0 && s3 >= 0) || (s1 <= 0 && s2 <= 0 && s3 <= 0);
  };
}

// Gauge centre and radius.
const GX = 410;
const GY = 430;
const GR = 225;
const needleTip = point(GX, GY, 200, 45);
const needleBase = point(GX, GY, 50, 45);

// Painted in order; a later layer covers an earlier one.
const layers = [
  [NAVY, roundedRect(48, 48, 976, 976, 200)],
  [BLUE, arc(GX, GY, GR, 58, -90, 180)],
  ...[165, 130, 95, 60, 25, -10, -45, -80]
    .map((deg) => [point(GX, GY, 150, deg), point(GX, GY, 178, deg)])
    .map(([[ax, ay], [bx, by]]) => [WHITE, capsule(ax, ay, bx, by, 11)]),
  [WHITE, capsule(needleBase[0], needleBase[1], needleTip[0], needleTip[1], 15)],
  [WHITE, ring(GX, GY, 26, 56)],
  [WHITE, roundedRect(600, 640, 860, 676, 18)],
  [WHITE, roundedRect(600, 710, 860, 746, 18)],
  [WHITE, roundedRect(600, 780, 750, 816, 18)],
  [BLUE, triangle(890, 890, 869, 791, 791, 869)],
];

const SAMPLES = 4;
const scale = 1024 / size;
const pixels = Buffer.alloc(size * (size * 4 + 1));
for (let py = 0; py < size; py++) {
  const rowStart = py * (size * 4 + 1);
  pixels[rowStart] = 0; // no PNG row filter
  for (let px = 0; px < size; px++) {
    let r = 0;
    let g = 0;
    let b = 0;
    let a = 0;
    for (let sy = 0; sy < SAMPLES; sy++) {
      for (let sx = 0; sx < SAMPLES; sx++) {
        const x = (px + (sx + 0.5) / SAMPLES) * scale;
        const y = (py + (sy + 0.5) / SAMPLES) * scale;
        let colour = null;
        for (const [c, inside] of layers) if (inside(x, y)) colour = c;
        if (colour) {
          r += colour[0];
          g += colour[1];
          b += colour[2];
          a += 1;
        }
      }
    }
    const o = rowStart + 1 + px * 4;
    // Colours are averaged over the covered samples only (straight alpha).
    pixels[o] = a ? Math.round(r / a) : 0;
    pixels[o + 1] = a ? Math.round(g / a) : 0;
    pixels[o + 2] = a ? Math.round(b / a) : 0;
    pixels[o + 3] = Math.round((a * 255) / (SAMPLES * SAMPLES));
  }
}

const png = encodePng(size, size, pixels, 4);
writeFileSync(output, png);
console.log(`${output}: ${size} x ${size}, ${png.length} bytes`);

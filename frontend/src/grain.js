// The faint noise grain over the whole window. Its source is an SVG noise
// filter, which the engine would render again for every repaint under it;
// it is rendered once here, into a bitmap tile that the style sheet repeats
// (the custom property --grain on the root).

export const GRAIN_TILE = 200;

export const GRAIN_SVG =
  "data:image/svg+xml,%3Csvg xmlns='http://www.w3.org/2000/svg' width='200' height='200' viewBox='0 0 200 200'%3E" +
  "%3Cfilter id='n'%3E%3CfeTurbulence type='fractalNoise' baseFrequency='0.85' numOctaves='4' stitchTiles='stitch'/%3E" +
  "%3C/filter%3E%3Crect width='100%25' height='100%25' filter='url(%23n)' opacity='0.03'/%3E%3C/svg%3E";

// Renders the tile and hands it to the style sheet. Where the engine cannot
// render it into a bitmap, the SVG itself is used, at the tile's size.
export async function bakeGrain(doc = document) {
  let url = GRAIN_SVG;
  try {
    const image = new Image(GRAIN_TILE, GRAIN_TILE);
    image.src = GRAIN_SVG;
    await image.decode();
    const canvas = doc.createElement('canvas');
    canvas.width = GRAIN_TILE;
    canvas.height = GRAIN_TILE;
    const ctx = canvas.getContext('2d');
    if (ctx) {
      ctx.drawImage(image, 0, 0, GRAIN_TILE, GRAIN_TILE);
      url = canvas.toDataURL('image/png');
    }
  } catch {
    // keep the SVG
  }
  doc.documentElement.style.setProperty('--grain', `url("${url}")`);
  return url;
}

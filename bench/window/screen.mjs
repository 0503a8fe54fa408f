// Reads the screen of an Xvfb started with -fbdir: the server keeps its frame
// buffer in a memory-mapped file in XWD format, so a pixel can be read without
// asking the X server or starting a capture program while a window starts.

import { closeSync, openSync, readSync } from 'node:fs';

export class FrameBuffer {
  constructor(file) {
    this.fd = openSync(file, 'r');
    const header = Buffer.alloc(100);
    readSync(this.fd, header, 0, header.length, 0);
    const field = (index) => header.readUInt32BE(4 * index);
    const headerSize = field(0);
    this.width = field(4);
    this.height = field(5);
    const byteOrder = field(7);
    const bitsPerPixel = field(11);
    this.bytesPerLine = field(12);
    const colourCount = field(19);
    if (bitsPerPixel !== 32 || byteOrder !== 0) {
      throw new Error(`unexpected frame buffer format: ${bitsPerPixel} bits per pixel, byte order ${byteOrder}`);
    }
    // Pixels follow the header and the colour map (12 bytes per entry), each
    // one stored as blue, green, red, unused.
    this.pixelsAt = headerSize + 12 * colourCount;
  }

  // The pixels of a rectangle as [r, g, b] rows.
  read(x, y, width, height) {
    const line = Buffer.alloc(4 * width);
    const rows = [];
    for (let row = 0; row < height; row += 1) {
      readSync(this.fd, line, 0, line.length, this.pixelsAt + (y + row) * this.bytesPerLine + 4 * x);
      const pixels = [];
      for (let column = 0; column < width; column += 1) {
        pixels.push([line[4 * column + 2], line[4 * column + 1], line[4 * column]]);
      }
      rows.push(pixels);
    }
    return rows;
  }

  close() {
    closeSync(this.fd);
  }
}

// The page's logo, the orange square at the left of its header, sits at
// 24..60 x 12..48 in the page. Its inner 28 x 28 pixels are checked.
const LOGO = { x: 28, y: 16, size: 28 };

const isOrange = ([r, g, b]) => r >= 180 && g >= 60 && g <= 150 && b <= 90;

// True once the page's header is on screen in a view whose top left corner is
// at (left, top): most of the logo's pixels are orange. Nothing else on the
// page or the desktop paints that square orange (an orange star covers a few
// pixels at most).
export function pageShown(frameBuffer, left, top) {
  const rows = frameBuffer.read(left + LOGO.x, top + LOGO.y, LOGO.size, LOGO.size);
  const orange = rows.flat().filter(isOrange).length;
  return orange >= 0.4 * LOGO.size * LOGO.size;
}

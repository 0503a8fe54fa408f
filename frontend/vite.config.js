import { defineConfig } from 'vite';
import react from '@vitejs/plugin-react';

// The page's Content Security Policy forbids inline scripts and connections,
// which the development server needs for hot reloading: it is dropped there
// and kept in the built page.
const devWithoutCsp = {
  name: 'kestrova-dev-without-csp',
  apply: 'serve',
  transformIndexHtml: (html) =>
    html.replace(/\s*<meta\s+http-equiv="Content-Security-Policy"[^>]*>/s, ''),
};

// Tests read numbers formatted in the default locale (the count line's digit
// grouping): pin it, so that they do not depend on the developer's locale.
// The test workers are started after this and inherit it.
if (process.env.VITEST) process.env.LC_ALL = 'en_US.UTF-8';

export default defineConfig({
  // The page is served from the app's own scheme origin (kestrova://app/):
  // asset addresses are relative, and the build keeps to one script module
  // and one style sheet (plus the font files the style sheet refers to).
  base: './',
  plugins: [react(), devWithoutCsp],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    cssCodeSplit: false,
    modulePreload: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
      },
    },
  },
  test: {
    environment: 'jsdom',
    globals: true,
    setupFiles: ['./src/test/setup.js'],
    css: false,
  },
});

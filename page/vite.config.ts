import react from '@vitejs/plugin-react';
import { defineConfig } from 'vitest/config';

// The built page is embedded into the program and served from the root of its own
// URI scheme, so every address is absolute ("/assets/...") and the output is exactly
// four files: the document, one script, one style sheet and the icon.
export default defineConfig({
  base: '/',
  plugins: [react()],
  build: {
    outDir: 'dist',
    emptyOutDir: true,
    assetsDir: 'assets',
    // Never turn the icon (or any later asset) into a data: address; the program
    // serves each asset as its own file.
    assetsInlineLimit: 0,
    modulePreload: { polyfill: false },
    sourcemap: false,
    rollupOptions: {
      output: {
        inlineDynamicImports: true,
        entryFileNames: 'assets/[name]-[hash].js',
        assetFileNames: 'assets/[name]-[hash][extname]',
      },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['src/**/*.test.{ts,tsx}'],
    setupFiles: ['src/testing/setup.ts'],
    restoreMocks: true,
  },
});

import { defineConfig } from 'vitest/config';

// Renders the built pages (web/dist) in Debian's Chromium; run after `vite build`.
export default defineConfig({
  test: {
    environment: 'node',
    include: ['e2e/**/*.e2e.ts'],
    testTimeout: 60_000,
    hookTimeout: 60_000,
    fileParallelism: false,
  },
});

import { defineConfig } from 'vitest/config';
import react from '@vitejs/plugin-react';
import tailwindcss from '@tailwindcss/vite';

// The web dashboard's origin is a build setting shared with the native side
// (its open_dashboard command opens the same origin). Both builds read it from
// the environment variable FERROWATCH_DASHBOARD_URL.
const DEFAULT_DASHBOARD_URL = 'https://app.ferrowatch.dev';

function dashboardUrl(): string {
  const value = process.env.FERROWATCH_DASHBOARD_URL || DEFAULT_DASHBOARD_URL;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`FERROWATCH_DASHBOARD_URL is not an address: ${value}`);
  }
  // The pages append paths such as "/signup", so only a bare https origin works.
  if (url.protocol !== 'https:' || url.origin !== value) {
    throw new Error(`FERROWATCH_DASHBOARD_URL must be an https origin without a path: ${value}`);
  }
  return value;
}

// The Connect page's two store pages, read from the environment the same way.
const DEFAULT_EDITOR_EXTENSION_URL = 'https://marketplace.visualstudio.com/items?itemName=ferrowatch.ferrowatch';
const DEFAULT_BROWSER_EXTENSION_URL = 'https://chromewebstore.google.com/detail/ferrowatch/placeholder';

function httpsAddress(variable: string, fallback: string): string {
  const value = process.env[variable] || fallback;
  let url: URL;
  try {
    url = new URL(value);
  } catch {
    throw new Error(`${variable} is not an address: ${value}`);
  }
  if (url.protocol !== 'https:') {
    throw new Error(`${variable} must be an https address: ${value}`);
  }
  // The parsed form: no stray blanks reach the URL opener.
  return url.href;
}

export default defineConfig({
  // Relative references: the document is served at "/index.html" from the
  // application's own origin and asks for "./assets/...".
  base: './',
  plugins: [react(), tailwindcss()],
  define: {
    __FERROWATCH_DASHBOARD_URL__: JSON.stringify(dashboardUrl()),
    __FERROWATCH_EDITOR_EXTENSION_URL__: JSON.stringify(
      httpsAddress('FERROWATCH_EDITOR_EXTENSION_URL', DEFAULT_EDITOR_EXTENSION_URL),
    ),
    __FERROWATCH_BROWSER_EXTENSION_URL__: JSON.stringify(
      httpsAddress('FERROWATCH_BROWSER_EXTENSION_URL', DEFAULT_BROWSER_EXTENSION_URL),
    ),
  },
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    // Exactly one document, one script and one stylesheet: the shell embeds
    // these three files and nothing else.
    cssCodeSplit: false,
    assetsInlineLimit: Number.MAX_SAFE_INTEGER,
    modulePreload: { polyfill: false },
    target: 'es2022',
    rolldownOptions: {
      output: { codeSplitting: false, assetFileNames: 'assets/index-[hash][extname]' },
    },
  },
  test: {
    environment: 'jsdom',
    include: ['test/**/*.test.{ts,tsx}'],
    setupFiles: ['test/setup.ts'],
    restoreMocks: true,
    // The deadline only bounds a hung test: a loaded machine renders a view
    // in jsdom well past the default 5 s.
    testTimeout: 30_000,
  },
});

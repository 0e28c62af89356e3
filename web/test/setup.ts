import '@testing-library/jest-dom/vitest';
import { cleanup } from '@testing-library/react';
import { afterEach } from 'vitest';

// Clock and midnight rules are local-time rules: run them in a zone that is
// not UTC so that a UTC slip shows.
process.env.TZ = 'America/New_York';

afterEach(() => {
  cleanup();
  delete window.webkit;
  // replaceState changes the address without a hashchange event that would
  // reach the next test.
  window.history.replaceState(null, '', window.location.pathname);
});

// A stand-in for ResizeObserver, which jsdom lacks: the test says when the
// browser has laid the observed tracks out, and how wide.

import { act } from '@testing-library/react';
import { afterEach, beforeEach, vi } from 'vitest';

const observers = new Set<FakeResizeObserver>();

class FakeResizeObserver {
  constructor(readonly notify: ResizeObserverCallback) {}
  observe() {
    observers.add(this);
  }
  unobserve() {}
  disconnect() {
    observers.delete(this);
  }
}

/** Installs the stand-in around each test of the calling suite. */
export function useFakeResizeObserver() {
  beforeEach(() => vi.stubGlobal('ResizeObserver', FakeResizeObserver));
  afterEach(() => {
    vi.unstubAllGlobals();
    observers.clear();
  });
}

/** Tells every observer that its element is now `width` CSS px wide. */
export function layOut(width: number) {
  act(() => {
    for (const o of observers) o.notify([{ contentRect: { width } } as ResizeObserverEntry], o as unknown as ResizeObserver);
  });
}

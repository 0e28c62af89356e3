import { describe, expect, it } from 'vitest';
import { invoke, listen } from '../src/bridge';
import { installMockBridge } from './mockBridge';

describe('invoke', () => {
  it('posts {cmd, args} and resolves with the reply value', async () => {
    const bridge = installMockBridge({ login: { ok: true, email: 'a@b.c' } });
    await expect(invoke('login', { apiKey: 'fwt_x' })).resolves.toEqual({ ok: true, email: 'a@b.c' });
    await expect(invoke('login')).resolves.toBeTruthy();
    expect(bridge.calls).toEqual([
      { cmd: 'login', args: { apiKey: 'fwt_x' } },
      { cmd: 'login', args: {} },
    ]);
  });

  it.each([
    ['the JSON text the shell refuses with', new Error('"Invalid API key"'), 'Invalid API key'],
    ['a refusal holding a NUL and quotes', new Error('"Refused:\\u0000 \\"after\\" the NUL"'), 'Refused:\0 "after" the NUL'],
    ['a plain Error, as WebKit refuses on its own', new Error('Invalid API key'), 'Invalid API key'],
    ['a message that only starts like JSON text', new Error('"unfinished'), '"unfinished'],
    ['an Error without a message', new Error(''), ''],
  ])('rejects with the whole text of %s', async (_, refusal, text) => {
    // Thrown, the Error reaches the page as WebKit hands it over.
    installMockBridge({
      login: () => {
        throw refusal;
      },
    });
    await expect(invoke('login')).rejects.toBe(text);
  });

  it('parses the JSON text the shell answers with, keeping the key order', async () => {
    window.webkit = {
      messageHandlers: {
        ferrowatch: {
          postMessage: async ({ cmd }) =>
            cmd === 'get_status' ? '{"running":true,"authenticated":false,"error":null}' : cmd === 'name' ? '"x"' : '{',
        },
      },
    };
    const status = await invoke<Record<string, unknown>>('get_status');
    expect(Object.keys(status)).toEqual(['running', 'authenticated', 'error']);
    await expect(invoke('name')).resolves.toBe('x');
    await expect(invoke('broken')).rejects.toBe('Invalid command result');
  });

  it('rejects when the page runs outside the shell', async () => {
    await expect(invoke('get_status')).rejects.toBe('Command bridge not available');
  });
});

describe('listen', () => {
  it('subscribes once per event, delivers payloads and unsubscribes after the last handler', async () => {
    const bridge = installMockBridge({ 'event:listen': null, 'event:unlisten': null });
    const seen: unknown[] = [];
    const a = listen('window-changed', (p) => seen.push(['a', p]));
    const b = listen('window-changed', (p) => seen.push(['b', p]));
    await Promise.all([a.ready, b.ready]);
    window.__ferrowatchEvent?.('window-changed', { app_name: 'Code' });
    window.__ferrowatchEvent?.('other-event', { app_name: 'x' });
    a.unlisten();
    a.unlisten();
    window.__ferrowatchEvent?.('window-changed', { app_name: 'Term' });
    b.unlisten();
    window.__ferrowatchEvent?.('window-changed', { app_name: 'late' });
    expect(seen).toEqual([
      ['a', { app_name: 'Code' }],
      ['b', { app_name: 'Code' }],
      ['b', { app_name: 'Term' }],
    ]);
    expect(bridge.calls).toEqual([
      { cmd: 'event:listen', args: { event: 'window-changed' } },
      { cmd: 'event:unlisten', args: { event: 'window-changed' } },
    ]);
  });
});

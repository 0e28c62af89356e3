import { describe, expect, it } from 'vitest';
import { invoke, invokeRepeated, listen } from '../src/bridge';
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

describe('invokeRepeated', () => {
  // The shell's replies in turn, and what the page must post and resolve with.
  type Turn = { reply: string | Error; held: number | null; resolves?: string; rejects?: string };
  it.each<[string, Turn[]]>([
    [
      'a held answer is the text first sent under its tag',
      [
        { reply: '7:{"running":true}', held: null, resolves: '{"running":true}' },
        { reply: '=7', held: 7, resolves: '{"running":true}' },
        { reply: '8:[1,2]', held: 7, resolves: '[1,2]' },
        { reply: '=8', held: 8, resolves: '[1,2]' },
      ],
    ],
    [
      'a shell that ignores held answers with plain JSON text, and nothing is held for it',
      [
        { reply: '{"a":1}', held: null, resolves: '{"a":1}' },
        { reply: '12', held: null, resolves: '12' },
      ],
    ],
    [
      'a tag the page does not hold is no answer, and a refusal leaves the held text',
      [
        { reply: '3:"x"', held: null, resolves: '"x"' },
        { reply: '=4', held: 3, rejects: 'Invalid command result' },
        { reply: new Error('"Sidecar not running"'), held: 3, rejects: 'Sidecar not running' },
        { reply: '=3', held: 3, resolves: '"x"' },
      ],
    ],
  ])('%s', async (name, turns) => {
    const cmd = `cmd ${name}`;
    const posted: unknown[] = [];
    let turn = 0;
    window.webkit = {
      messageHandlers: {
        ferrowatch: {
          postMessage: async (message) => {
            posted.push(message);
            const { reply } = turns[turn++];
            if (reply instanceof Error) throw reply;
            return reply;
          },
        },
      },
    };
    const resolved: unknown[] = [];
    for (const t of turns) {
      const call = invokeRepeated(cmd);
      if (t.rejects !== undefined) await expect(call).rejects.toBe(t.rejects);
      else resolved.push(await call);
    }
    expect(posted).toEqual(turns.map((t) => ({ cmd, args: {}, held: t.held })));
    expect(resolved).toEqual(turns.filter((t) => t.rejects === undefined).map((t) => t.resolves));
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

import { type ReactNode, useEffect, useId, useRef, useState } from 'react';
import { invoke } from '../bridge';
import type { DaemonConfig } from '../data/types';
import { defaultDaemonConfig, idleFieldText, idleMinutesFromField } from './config';
import { WatchTargetList } from './WatchTargetList';

type Note = 'idle' | 'saved' | 'error';

/** How long "Settings saved" stays. */
const SAVED_NOTE_MS = 2000;

const DESCRIPTION = 'Configure Ferrowatch tracking behavior';

/**
 * The daemon's settings, loaded once on mount and written back as a whole by
 * "Save". Without `embedded` it fills the settings window with its own header
 * and footer; `embedded` is the detail window's Settings page, whose title
 * comes from that window's header.
 */
export function SettingsView({ embedded }: { embedded?: boolean }) {
  const [config, setConfig] = useState<DaemonConfig>(defaultDaemonConfig);
  const [saving, setSaving] = useState(false);
  const [note, setNote] = useState<Note>('idle');
  // The note timers still to fire, and whether the view is shown: a timer
  // must not outlive the view (nor start after it is gone).
  const noteTimers = useRef<{ shown: boolean; pending: Set<ReturnType<typeof setTimeout>> }>({
    shown: false,
    pending: new Set(),
  });

  useEffect(() => {
    const timers = noteTimers.current;
    timers.shown = true;
    return () => {
      timers.shown = false;
      for (const timer of timers.pending) clearTimeout(timer);
      timers.pending.clear();
    };
  }, []);

  useEffect(() => {
    let mounted = true;
    // No settings file yet (or an unreadable one): the defaults stand, and
    // "Save" writes them. The answer also replaces anything edited meanwhile.
    invoke<DaemonConfig>('get_config').then(
      (loaded) => mounted && setConfig(loaded),
      () => mounted && setConfig(defaultDaemonConfig),
    );
    return () => {
      mounted = false;
    };
  }, []);

  const change = <K extends keyof DaemonConfig>(key: K, value: DaemonConfig[K]) =>
    setConfig((current) => ({ ...current, [key]: value }));

  const save = async () => {
    setSaving(true);
    try {
      await invoke('set_config', { config });
      setNote('saved');
      // Not cancelled by a later save: the first timer ends whatever note is
      // showing by then.
      const timers = noteTimers.current;
      if (timers.shown) {
        const timer = setTimeout(() => {
          timers.pending.delete(timer);
          setNote('idle');
        }, SAVED_NOTE_MS);
        timers.pending.add(timer);
      }
    } catch {
      setNote('error');
    } finally {
      setSaving(false);
    }
  };

  const sections = <SettingsSections config={config} change={change} />;
  const saveButton = <SaveButton saving={saving} onClick={save} />;

  if (embedded) {
    return (
      <div className="flex flex-col gap-6 px-8 pb-8">
        <p className="text-xs text-(--text-secondary)">{DESCRIPTION}</p>
        {sections}
        <div className="flex items-center gap-3">
          {saveButton}
          <SaveNote note={note} />
        </div>
      </div>
    );
  }
  return (
    <div className="flex h-screen flex-col bg-(--bg-primary)">
      <header className="border-b border-(--border) px-6 py-4">
        <h1 className="text-lg font-semibold">Settings</h1>
        <p className="mt-1 text-xs text-(--text-secondary)">{DESCRIPTION}</p>
      </header>
      <div className="flex min-h-0 flex-1 flex-col gap-6 overflow-y-auto px-6 py-4">{sections}</div>
      <footer className="flex items-center justify-between border-t border-(--border) px-6 py-4">
        <SaveNote note={note} />
        {saveButton}
      </footer>
    </div>
  );
}

type Change = <K extends keyof DaemonConfig>(key: K, value: DaemonConfig[K]) => void;

function SettingsSections({ config, change }: { config: DaemonConfig; change: Change }) {
  const folders = config.excluded_folders;
  const idleId = useId();
  const debugId = useId();
  return (
    <>
      <Section title="Watch Targets">
        <WatchTargetList targets={config.watch_targets} onChange={(targets) => change('watch_targets', targets)} />
      </Section>
      <Section title="Excluded Folders">
        {folders.length > 0 && (
          <div className="flex flex-col gap-2">
            {folders.map((folder, index) => (
              // Rows are removed by position (two equal names are two rows),
              // so the position is the row's key.
              <div key={index} className="flex items-center gap-2">
                <span className="min-w-0 flex-1 rounded bg-(--bg-tertiary) px-3 py-1.5 font-mono text-xs wrap-anywhere">{folder}</span>
                <button
                  type="button"
                  // A screen reader hears which folder the button takes out.
                  aria-label={`Remove ${folder}`}
                  className="shrink-0 text-xs text-(--error) transition-colors hover:text-[#f87171]"
                  onClick={() =>
                    change(
                      'excluded_folders',
                      folders.filter((_, i) => i !== index),
                    )
                  }
                >
                  Remove
                </button>
              </div>
            ))}
          </div>
        )}
      </Section>
      <Section title="Behavior">
        <div className="flex flex-col gap-3">
          <div className="flex items-center justify-between">
            <label htmlFor={idleId} className="text-xs text-(--text-secondary)">
              Idle timeout (minutes)
            </label>
            <input
              id={idleId}
              type="number"
              min={1}
              max={60}
              className="w-16 rounded border border-(--border) bg-(--bg-tertiary) text-center text-xs"
              value={idleFieldText(config.idle_timeout_minutes)}
              onChange={(event) => change('idle_timeout_minutes', idleMinutesFromField(event.target.value))}
            />
          </div>
          <div className="flex items-center justify-between">
            <label htmlFor={debugId} className="text-xs text-(--text-secondary)">
              Debug logging
            </label>
            <input
              id={debugId}
              type="checkbox"
              className="accent-(--accent)"
              checked={config.debug}
              onChange={(event) => change('debug', event.target.checked)}
            />
          </div>
        </div>
      </Section>
      <Section title="About">
        <button
          type="button"
          className="text-xs text-(--accent) transition-colors hover:text-(--accent-hover)"
          onClick={() => {
            // What the check finds is the native side's to show.
            invoke('check_for_updates').catch(() => undefined);
          }}
        >
          Check for Updates...
        </button>
      </Section>
    </>
  );
}

function Section({ title, children }: { title: string; children: ReactNode }) {
  return (
    <section>
      <h2 className="mb-3 text-sm font-medium">{title}</h2>
      {children}
    </section>
  );
}

function SaveButton({ saving, onClick }: { saving: boolean; onClick: () => void }) {
  return (
    <button
      type="button"
      disabled={saving}
      className="rounded bg-(--accent) px-4 py-1.5 text-xs font-medium text-white transition-colors hover:bg-(--accent-hover) disabled:opacity-50"
      onClick={onClick}
    >
      {saving ? 'Saving...' : 'Save'}
    </button>
  );
}

function SaveNote({ note }: { note: Note }) {
  if (note === 'saved') return <span className="text-xs text-(--success)">Settings saved</span>;
  if (note === 'error') return <span className="text-xs text-(--error)">Failed to save</span>;
  // Keeps the footer's Save button at the right.
  return <span />;
}

import { invoke } from '../bridge';
import { LogoMark } from '../brand/LogoMark';
import type { ActiveWindow, SidecarStatus } from '../data/types';
import { PauseIcon, PlayIcon } from '../ui/icons';
import { statusDotColor, statusText } from './status';

// One flex row, so that only the error text and the application name can
// shrink: the logo, the product name, the status and the pause button keep
// their widths, and the two cut texts share what room is left. The right-hand
// group (pause button, application name) is pushed to the far end by the
// auto margin of its first item.
export function PopupHeader({ status, activeWindow }: { status: SidecarStatus | null; activeWindow: ActiveWindow | null }) {
  const paused = status?.paused === true;
  const showsPause = status?.running === true;
  return (
    <div className="flex items-center gap-2 border-b border-(--border) px-4 py-2.5" data-testid="popup-header">
      <LogoMark size={16} className="shrink-0" />
      <span className="shrink-0 text-xs font-semibold whitespace-nowrap text-(--accent)">Ferrowatch</span>
      <span
        className="size-1.5 shrink-0 rounded-full"
        data-testid="status-dot"
        style={{ backgroundColor: statusDotColor(status) }}
      />
      <span className="shrink-0 text-[10px] whitespace-nowrap text-(--text-secondary)" data-testid="status-text">
        {statusText(status)}
      </span>
      {status?.error && (
        <span
          className="max-w-[180px] min-w-0 truncate text-[10px] text-(--error)"
          title={status.error}
          data-testid="status-error"
        >
          {status.error}
        </span>
      )}
      {showsPause && (
        <button
          type="button"
          title={paused ? 'Resume tracking' : 'Pause tracking'}
          aria-label={paused ? 'Resume tracking' : 'Pause tracking'}
          data-testid="pause-button"
          className="ml-auto shrink-0 text-(--text-secondary) transition-colors hover:text-(--text-primary)"
          onClick={() => {
            // The next poll shows the new state.
            invoke(paused ? 'resume_tracking' : 'pause_tracking').catch(() => undefined);
          }}
        >
          {paused ? <PlayIcon size={12} /> : <PauseIcon size={12} />}
        </button>
      )}
      {activeWindow && (
        <span
          className={`max-w-[120px] min-w-0 truncate text-[10px] text-(--text-secondary) ${showsPause ? '' : 'ml-auto'}`}
          data-testid="app-name"
        >
          {activeWindow.app_name}
        </span>
      )}
    </div>
  );
}

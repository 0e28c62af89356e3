import { invoke } from '../bridge';
import { ExpandIcon, GearIcon, LogOutIcon, PowerIcon } from '../ui/icons';
import { page } from './page';

/** Fire and forget: the footer shows nothing when a command fails. */
const run = (cmd: string) => {
  invoke(cmd).catch(() => undefined);
};

export function PopupFooter() {
  const iconButton = 'text-(--text-secondary) transition-colors';
  return (
    <div className="flex items-center justify-between border-t border-(--border) px-4 py-3">
      <button
        type="button"
        title="Settings"
        aria-label="Settings"
        className={`${iconButton} hover:text-(--text-primary)`}
        onClick={() => run('open_settings')}
      >
        <GearIcon size={14} />
      </button>
      <div className="flex items-center gap-3">
        <button
          type="button"
          title="Open detail window"
          className="flex items-center gap-1 text-xs text-(--accent) transition-colors hover:text-(--accent-hover)"
          onClick={() => run('open_detail')}
        >
          <ExpandIcon size={12} />
          Expand
        </button>
        <button
          type="button"
          title="Log out"
          aria-label="Log out"
          className={`${iconButton} hover:text-(--accent)`}
          onClick={() => {
            // The reloaded page starts again at the sign-in check.
            invoke('logout').then(() => page.reload(), () => undefined);
          }}
        >
          <LogOutIcon size={14} />
        </button>
        <button
          type="button"
          title="Quit Ferrowatch"
          aria-label="Quit Ferrowatch"
          className={`${iconButton} hover:text-[#f87171]`}
          onClick={() => run('quit_app')}
        >
          <PowerIcon size={14} />
        </button>
      </div>
    </div>
  );
}

import { memo } from 'react';
import { ActivityCard } from '../activity/ActivityCard';
import { type LivePollerOutput, useLivePoller } from '../data/livePoller';
import type { ActiveWindow } from '../data/types';
import { CurrentSessionCard } from '../popup/CurrentSessionCard';
import { useFrontmostApp } from '../popup/frontmostApp';
import { PopupFooter } from '../popup/PopupFooter';
import { PopupHeader } from '../popup/PopupHeader';
import { BANNER_DEFAULT_TEXT, showsBanner } from '../popup/status';
import { TodayCard } from '../popup/TodayCard';
import { usePageVisible } from '../ui/pageVisible';

// The footer shows nothing of the poll: the poll redraws the rest alone.
const Footer = memo(PopupFooter);

/** What the tray popup shows once the user is signed in. */
export function PopupView() {
  const { status, stats, dayActivity, todayActivity, loading } = useLivePoller();
  const activeWindow = useFrontmostApp();
  const visible = usePageVisible();
  if (loading) {
    return (
      <div className="flex h-screen items-center justify-center bg-(--bg-primary) text-xs text-(--text-secondary)">
        Loading...
      </div>
    );
  }
  return (
    <PopupBody
      status={status}
      stats={stats}
      dayActivity={dayActivity}
      todayActivity={todayActivity}
      activeWindow={activeWindow}
      visible={visible}
    />
  );
}

type PopupBodyProps = Omit<LivePollerOutput, 'loading'> & {
  activeWindow: ActiveWindow | null;
  visible: boolean;
};

/**
 * The popup's figures. The popup's page stays loaded and polled while its
 * window is hidden; a hidden page keeps what it drew last rather than lay out
 * a whole day's bars that nobody sees. Shown, it is drawn after every poll
 * (the freshness of today's data is evaluated then), and at once with the
 * latest answers when the page becomes visible.
 */
const PopupBody = memo(
  function PopupBody({ status, stats, dayActivity, todayActivity, activeWindow }: PopupBodyProps) {
    return (
      <div className="flex h-screen flex-col bg-(--bg-primary)">
        <PopupHeader status={status} activeWindow={activeWindow} />
        <div className="flex min-h-0 flex-1 flex-col gap-3 overflow-y-auto px-4 py-3">
          {status && showsBanner(status) && (
            <div className="rounded-xl border border-(--warning)/30 bg-(--warning)/10 px-4 py-3" role="alert">
              <p className="text-sm font-medium text-(--text-primary)">Tracking needs attention</p>
              <p className="mt-1 text-xs wrap-anywhere text-(--text-secondary)" data-testid="banner-text">{status.error || BANNER_DEFAULT_TEXT}</p>
            </div>
          )}
          <TodayCard stats={stats} sessionCount={dayActivity.length} todayActivity={todayActivity} />
          <CurrentSessionCard todayActivity={todayActivity} />
          <ActivityCard runs={dayActivity} todayActivity={todayActivity} defaultExpanded={false} />
        </div>
        <Footer />
      </div>
    );
  },
  (_drawn, next) => !next.visible,
);

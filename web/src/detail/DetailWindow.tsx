import { memo, useEffect, useState } from 'react';
import { ConnectPage } from '../connect/ConnectPage';
import { useLivePoller } from '../data/livePoller';
import { SessionsPage } from '../sessions/SessionsPage';
import { SettingsView } from '../settings/SettingsView';
import { AccountBadge } from './AccountBadge';
import { DetailSidebar } from './DetailSidebar';
import { HomePage } from './HomePage';
import { type PageId, pageTitles, startPageFromHash } from './pages';

// The page and the badge depend on nothing the shell's own poller yields:
// its polls redraw the sidebar alone, and each page redraws after its own.
const CurrentPage = memo(function CurrentPage({ page }: { page: PageId }) {
  switch (page) {
    case 'sessions':
      return <SessionsPage />;
    case 'connect':
      return <ConnectPage />;
    case 'settings':
      return <SettingsView embedded />;
    default:
      return <HomePage />;
  }
});

const Badge = memo(AccountBadge);

/** The detail window's view: sidebar, header and the current page. */
export function DetailWindow() {
  const [page, setPage] = useState<PageId>(() => startPageFromHash(window.location.hash));
  const { status } = useLivePoller('status');
  useEffect(() => {
    document.body.classList.add('detail-window');
    return () => document.body.classList.remove('detail-window');
  }, []);
  return (
    <div className="flex h-screen bg-(--bg-primary)">
      <DetailSidebar activePage={page} onNavigate={setPage} status={status} />
      <main className="flex min-w-0 flex-1 flex-col overflow-hidden border-t border-l border-(--border) bg-(--bg-secondary)">
        <header className="flex items-center justify-between px-8 pt-[50px] pb-4">
          <h1 className="text-lg font-semibold text-(--text-primary)">{pageTitles[page]}</h1>
          <Badge />
        </header>
        <div className="min-h-0 flex-1 overflow-y-auto">
          <CurrentPage page={page} />
        </div>
      </main>
    </div>
  );
}

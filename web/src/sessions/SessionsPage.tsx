import { useMemo } from 'react';
import { useLivePoller } from '../data/livePoller';
import { SessionCard } from './SessionCard';
import { orderSessions } from './model';

function Notice({ text }: { text: string }) {
  return (
    <div className="rounded-xl border border-(--border) bg-(--bg-tertiary) p-10 text-center">
      <p className="text-sm text-(--text-secondary)">{text}</p>
    </div>
  );
}

/** The detail window's Sessions page: today's sessions as expandable cards. */
export function SessionsPage() {
  const { todayActivity, loading } = useLivePoller();
  const listed = todayActivity?.sessions;
  const ordered = useMemo(() => orderSessions(listed ?? []), [listed]);
  let content;
  if (loading || !todayActivity) {
    content = <Notice text="Loading today's sessions..." />;
  } else {
    const sessions = ordered;
    // Read once for the whole list; only the cards of open sessions take it.
    const now = Date.now();
    content =
      sessions.length === 0 ? (
        <Notice text="No sessions yet today" />
      ) : (
        sessions.map((session, index) => (
          <SessionCard
            key={session.id ?? `#${index}`}
            session={session}
            defaultExpanded={index === 0}
            now={session.ended_at ? undefined : now}
          />
        ))
      );
  }
  return <div className="flex flex-col gap-4 px-8 pb-8">{content}</div>;
}

import { type ReactNode, useEffect, useId, useState } from 'react';
import { invoke } from '../bridge';
import { BROWSER_EXTENSION_URL, EDITOR_EXTENSION_URL } from '../config';
import type { IntegrationsResponse } from '../data/types';
import { ConnectionBadge } from './ConnectionBadge';
import { SetupSteps } from './SetupSteps';
import { TagBadge } from './TagBadge';

const NOTHING_CONNECTED: IntegrationsResponse = { vscode: false, chrome: false, desktop: false };

/** The editor's own URL scheme: handing it to the URL opener starts VS Code. */
const VSCODE_SCHEME_URL = 'vscode://';

/** Fire and forget: the page shows nothing of the opener's answer. */
function openUrl(url: string) {
  invoke('open_url', { url }).catch(() => undefined);
}

const BUTTON_SHAPE = 'rounded px-3.5 py-1.5 text-xs transition-colors';
const BUTTON_STYLES = {
  primary: `${BUTTON_SHAPE} bg-(--accent) font-medium text-white hover:bg-(--accent-hover)`,
  secondary: `${BUTTON_SHAPE} border border-(--border) text-(--text-secondary) hover:text-(--text-primary)`,
};

function LinkButton({ label, url, style }: { label: string; url: string; style: keyof typeof BUTTON_STYLES }) {
  return (
    <button type="button" onClick={() => openUrl(url)} className={BUTTON_STYLES[style]}>
      {label}
    </button>
  );
}

interface IntegrationCardProps {
  title: string;
  tag?: ReactNode;
  connected: boolean;
  description: string;
  /** What follows the description: the buttons, or the desktop card's note. */
  children: ReactNode;
}

function IntegrationCard({ title, tag, connected, description, children }: IntegrationCardProps) {
  const titleId = useId();
  return (
    <section aria-labelledby={titleId} className="rounded-xl border border-(--border) bg-(--bg-tertiary) p-5">
      <div className="mb-2 flex items-center gap-2">
        <h3 id={titleId} className="text-sm font-semibold text-(--text-primary)">
          {title}
        </h3>
        {tag}
        <span className="ml-auto">
          <ConnectionBadge connected={connected} />
        </span>
      </div>
      <p className="text-xs leading-relaxed text-(--text-secondary)">{description}</p>
      {children}
    </section>
  );
}

const Buttons = ({ children }: { children: ReactNode }) => <div className="mt-4 flex gap-2">{children}</div>;

/** Asks the shell which trackers are in place: at mount and whenever the window regains focus. */
function useIntegrations(): IntegrationsResponse {
  const [integrations, setIntegrations] = useState<IntegrationsResponse>(NOTHING_CONNECTED);
  useEffect(() => {
    let mounted = true;
    const check = () => {
      invoke<IntegrationsResponse | null>('check_integrations').then(
        (answer) => {
          if (mounted) setIntegrations(answer ?? {});
        },
        // Rejected only without a home directory: what is shown stays.
        () => undefined,
      );
    };
    check();
    window.addEventListener('focus', check);
    return () => {
      mounted = false;
      window.removeEventListener('focus', check);
    };
  }, []);
  return integrations;
}

/**
 * The detail window's Connect page: which of the trackers are in place, with
 * links to install the missing ones. An extension installed meanwhile shows
 * up when the user comes back to the window.
 */
export function ConnectPage() {
  const integrations = useIntegrations();
  return (
    <div className="px-8 pb-8">
      <SetupSteps integrations={integrations} />
      <div className="flex flex-col gap-4">
        <IntegrationCard
          title="VS Code Extension"
          tag={<TagBadge label="Recommended" accent />}
          connected={integrations.vscode === true}
          description="Project attribution, active file & workspace context, cleaner work blocks. Works with VS Code and Cursor."
        >
          <Buttons>
            <LinkButton label="Install Extension" url={EDITOR_EXTENSION_URL} style="primary" />
            <LinkButton label="Open VS Code" url={VSCODE_SCHEME_URL} style="secondary" />
          </Buttons>
        </IntegrationCard>
        <IntegrationCard
          title="Browser Extension"
          tag={<TagBadge label="Optional" accent={false} />}
          connected={integrations.chrome === true}
          description="Tracks browser-based AI tools with precise URLs for better web work blocks."
        >
          <Buttons>
            <LinkButton label="Install for Chrome" url={BROWSER_EXTENSION_URL} style="primary" />
            <LinkButton label="Install for Arc" url={BROWSER_EXTENSION_URL} style="secondary" />
          </Buttons>
        </IntegrationCard>
        <IntegrationCard
          title="Desktop Tracking"
          connected={integrations.desktop === true}
          description="App & window time, sessions, and idle detection are tracked automatically. Extensions improve precision with file-level and URL-level context."
        >
          <p className="mt-3 text-[10px] leading-relaxed text-(--text-tertiary)">
            We never read file contents — only metadata like app name, window title, and workspace path.
          </p>
        </IntegrationCard>
      </div>
    </div>
  );
}

import { type ReactNode, useState } from 'react';
import { invoke } from '../bridge';
import { LogoMark } from '../brand/LogoMark';
import type { SidecarStatus } from '../data/types';
import { ChevronsLeftIcon, ClockIcon, ExternalLinkIcon, GearIcon, HouseIcon, SparkIcon } from '../ui/icons';
import type { PageId } from './pages';
import { sidebarStatus } from './sidebarStatus';

// Rejections of the sidebar's commands are not shown: the next poll tells.
const send = (cmd: string) => invoke(cmd).catch(() => undefined);

function SidebarItem({
  icon,
  label,
  collapsed,
  current = false,
  tooltip,
  onClick,
}: {
  icon: ReactNode;
  label: string;
  collapsed: boolean;
  current?: boolean;
  tooltip?: string;
  onClick: () => void;
}) {
  const colours = current
    ? 'bg-(--accent)/10 text-(--accent)'
    : 'text-(--text-secondary) hover:bg-(--bg-tertiary) hover:text-(--text-primary)';
  return (
    <button
      type="button"
      aria-label={label}
      aria-current={current ? 'page' : undefined}
      title={tooltip}
      onClick={onClick}
      className={`flex w-full items-center rounded-lg py-2.5 transition-colors ${colours} ${
        collapsed ? 'justify-center' : 'gap-3 px-3'
      }`}
    >
      {icon}
      {!collapsed && <span className="text-sm font-medium whitespace-nowrap">{label}</span>}
    </button>
  );
}

const navigation: ReadonlyArray<{ page: PageId; label: string; icon: ReactNode }> = [
  { page: 'home', label: 'Home', icon: <HouseIcon size={20} /> },
  { page: 'sessions', label: 'Sessions', icon: <ClockIcon size={20} /> },
  { page: 'connect', label: 'Connect', icon: <SparkIcon size={20} /> },
];

/** The detail window's left column: product, tracking status and navigation. */
export function DetailSidebar({
  activePage,
  onNavigate,
  status,
}: {
  activePage: PageId;
  onNavigate: (page: PageId) => void;
  status: SidecarStatus | null;
}) {
  const [collapsed, setCollapsed] = useState(false);
  const shown = sidebarStatus(status);
  return (
    <aside
      data-testid="detail-sidebar"
      className={`flex h-full flex-col bg-(--bg-primary) transition-[width,min-width] duration-200 ${
        collapsed ? 'w-16 min-w-16' : 'w-[220px] min-w-[220px]'
      }`}
    >
      <div className={`mt-[38px] flex flex-col py-3 ${collapsed ? 'items-center' : 'px-5'}`}>
        <div className="flex items-center gap-2">
          <LogoMark size={26} className="shrink-0" />
          {!collapsed && (
            <span className="text-base font-semibold tracking-tight whitespace-nowrap text-(--text-primary)">
              Ferrowatch
            </span>
          )}
        </div>
        <button
          type="button"
          aria-label={shown.text}
          title={shown.tooltip}
          className="mt-2 flex items-center gap-1.5"
          onClick={() => {
            if (shown.action) void send(shown.action);
          }}
        >
          <span
            data-testid="sidebar-status-dot"
            className="size-1.5 shrink-0 rounded-full"
            style={{ backgroundColor: shown.dot }}
          />
          {!collapsed && (
            <span className="text-[10px] whitespace-nowrap text-(--text-secondary)" data-testid="sidebar-status-text">
              {shown.text}
            </span>
          )}
        </button>
        {!collapsed && status?.error && (
          <p className="text-[10px] leading-4 wrap-anywhere text-(--error)" data-testid="sidebar-error">
            {status.error}
          </p>
        )}
      </div>
      <nav className="flex flex-col gap-1 px-3 pt-3 [&_svg]:stroke-[1.75]">
        {navigation.map((item) => (
          <SidebarItem
            key={item.page}
            icon={item.icon}
            label={item.label}
            collapsed={collapsed}
            current={activePage === item.page}
            onClick={() => onNavigate(item.page)}
          />
        ))}
      </nav>
      <div className="mt-auto flex flex-col gap-1 px-3 pb-3 [&_svg]:stroke-[1.75]">
        <SidebarItem
          icon={<ExternalLinkIcon size={20} />}
          label="Dashboard"
          collapsed={collapsed}
          onClick={() => void send('open_dashboard')}
        />
        <SidebarItem
          icon={<GearIcon size={20} />}
          label="Settings"
          collapsed={collapsed}
          current={activePage === 'settings'}
          onClick={() => onNavigate('settings')}
        />
        <SidebarItem
          icon={
            <span className={`flex transition-transform duration-200 ease-[ease] ${collapsed ? 'rotate-180' : ''}`}>
              <ChevronsLeftIcon size={20} />
            </span>
          }
          label="Collapse"
          collapsed={collapsed}
          tooltip={collapsed ? 'Expand sidebar' : 'Collapse sidebar'}
          onClick={() => setCollapsed((value) => !value)}
        />
      </div>
    </aside>
  );
}

/** The settings window's view. Placeholder until the settings view is built. */
export function SettingsView() {
  return <div className="flex h-screen items-center justify-center text-xs text-(--text-secondary)">Settings</div>;
}

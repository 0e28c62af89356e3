/** The tray popup's view. Placeholder until the popup is built. */
export function PopupView() {
  return <div className="flex h-screen items-center justify-center text-xs text-(--text-secondary)">Popup</div>;
}

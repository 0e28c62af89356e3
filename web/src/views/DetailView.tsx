/** The detail window's view. Placeholder until the detail window is built. */
export function DetailView() {
  return <div className="flex h-screen items-center justify-center text-(--text-secondary)">Detail</div>;
}

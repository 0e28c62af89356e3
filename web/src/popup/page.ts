/** The page's own navigation, in one place so tests can stand in for it. */
export const page = {
  reload: () => window.location.reload(),
};

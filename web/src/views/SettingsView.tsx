// The settings window's view: the settings form without `embedded`.
export { SettingsView } from '../settings/SettingsView';

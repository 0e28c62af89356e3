declare const __FERROWATCH_DASHBOARD_URL__: string;
declare const __FERROWATCH_EDITOR_EXTENSION_URL__: string;
declare const __FERROWATCH_BROWSER_EXTENSION_URL__: string;

/** The web dashboard's https origin, set at build time (FERROWATCH_DASHBOARD_URL). */
export const DASHBOARD_URL: string = __FERROWATCH_DASHBOARD_URL__;

/** The editor extension's marketplace page, set at build time (FERROWATCH_EDITOR_EXTENSION_URL). */
export const EDITOR_EXTENSION_URL: string = __FERROWATCH_EDITOR_EXTENSION_URL__;

/** The browser extension's store page, set at build time (FERROWATCH_BROWSER_EXTENSION_URL). */
export const BROWSER_EXTENSION_URL: string = __FERROWATCH_BROWSER_EXTENSION_URL__;

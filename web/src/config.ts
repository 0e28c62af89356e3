declare const __FERROWATCH_DASHBOARD_URL__: string;

/** The web dashboard's https origin, set at build time (FERROWATCH_DASHBOARD_URL). */
export const DASHBOARD_URL: string = __FERROWATCH_DASHBOARD_URL__;

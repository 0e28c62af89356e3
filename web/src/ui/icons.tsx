// Line icons on a 24-unit view box, stroked in the current text colour.

import type { ReactNode, SVGProps } from 'react';

type SvgProps = Omit<SVGProps<SVGSVGElement>, 'children' | 'fill'>;

function Icon({
  size,
  children,
  fill,
  ...rest
}: { size: number; children: ReactNode; fill?: boolean } & SvgProps) {
  return (
    <svg
      width={size}
      height={size}
      viewBox="0 0 24 24"
      fill={fill ? 'currentColor' : 'none'}
      stroke="currentColor"
      strokeWidth={2}
      strokeLinecap="round"
      strokeLinejoin="round"
      aria-hidden="true"
      focusable="false"
      {...rest}
    >
      {children}
    </svg>
  );
}

export const PlayIcon = ({ size = 12 }: { size?: number }) => (
  <Icon size={size} fill>
    <path d="M7 4.5v15l12-7.5z" />
  </Icon>
);

export const PauseIcon = ({ size = 12 }: { size?: number }) => (
  <Icon size={size} fill>
    <rect x="6" y="4.5" width="3.5" height="15" rx="1" />
    <rect x="14.5" y="4.5" width="3.5" height="15" rx="1" />
  </Icon>
);

export const GearIcon = ({ size = 14 }: { size?: number }) => (
  <Icon size={size}>
    <circle cx="12" cy="12" r="3" />
    <path d="M19.4 15a1.65 1.65 0 0 0 .33 1.82l.06.06a2 2 0 1 1-2.83 2.83l-.06-.06a1.65 1.65 0 0 0-1.82-.33 1.65 1.65 0 0 0-1 1.51V21a2 2 0 1 1-4 0v-.09A1.65 1.65 0 0 0 9 19.4a1.65 1.65 0 0 0-1.82.33l-.06.06a2 2 0 1 1-2.83-2.83l.06-.06A1.65 1.65 0 0 0 4.68 15a1.65 1.65 0 0 0-1.51-1H3a2 2 0 1 1 0-4h.09A1.65 1.65 0 0 0 4.6 9a1.65 1.65 0 0 0-.33-1.82l-.06-.06a2 2 0 1 1 2.83-2.83l.06.06A1.65 1.65 0 0 0 9 4.68a1.65 1.65 0 0 0 1-1.51V3a2 2 0 1 1 4 0v.09a1.65 1.65 0 0 0 1 1.51 1.65 1.65 0 0 0 1.82-.33l.06-.06a2 2 0 1 1 2.83 2.83l-.06.06A1.65 1.65 0 0 0 19.4 9a1.65 1.65 0 0 0 1.51 1H21a2 2 0 1 1 0 4h-.09a1.65 1.65 0 0 0-1.51 1z" />
  </Icon>
);

/** Two arrows pointing out to opposite corners. */
export const ExpandIcon = ({ size = 12 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M15 3h6v6M9 21H3v-6M21 3l-7 7M3 21l7-7" />
  </Icon>
);

/** A door with an arrow leaving it. */
export const LogOutIcon = ({ size = 14 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M9 21H5a2 2 0 0 1-2-2V5a2 2 0 0 1 2-2h4M16 17l5-5-5-5M21 12H9" />
  </Icon>
);

export const PowerIcon = ({ size = 14 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M18.36 6.64a9 9 0 1 1-12.73 0M12 2v10" />
  </Icon>
);

export const HouseIcon = ({ size = 20 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M3 10.5 12 3l9 7.5M5 9v11a1 1 0 0 0 1 1h4v-6h4v6h4a1 1 0 0 0 1-1V9" />
  </Icon>
);

export const ClockIcon = ({ size = 20 }: { size?: number }) => (
  <Icon size={size}>
    <circle cx="12" cy="12" r="9" />
    <path d="M12 7v5l3 2" />
  </Icon>
);

/** Eight rays around a centre. */
export const SparkIcon = ({ size = 20 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M12 3v4M12 17v4M3 12h4M17 12h4M5.6 5.6l2.9 2.9M15.5 15.5l2.9 2.9M5.6 18.4l2.9-2.9M15.5 8.5l2.9-2.9" />
  </Icon>
);

export const ExternalLinkIcon = ({ size = 20 }: { size?: number }) => (
  <Icon size={size}>
    <path d="M14 3h7v7M10 14 21 3M18 14v5a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2V8a2 2 0 0 1 2-2h5" />
  </Icon>
);

/** A double chevron pointing left. */
export const ChevronsLeftIcon = ({ size = 20 }: { size?: number }) => (
  <Icon size={size}>
    <path d="m11 17-5-5 5-5M18 17l-5-5 5-5" />
  </Icon>
);

export const ChevronRightIcon = ({ size, ...rest }: { size: number } & SvgProps) => (
  <Icon size={size} {...rest}>
    <path d="M9 6l6 6-6 6" />
  </Icon>
);

export const CheckIcon = ({ size, ...rest }: { size: number } & SvgProps) => (
  <Icon size={size} {...rest}>
    <path d="M20 6 9 17l-5-5" />
  </Icon>
);

/** Three stacked layers, as for a repository. */
export const StackIcon = ({ size, ...rest }: { size: number } & SvgProps) => (
  <Icon size={size} {...rest}>
    <path d="M12 2 2 7l10 5 10-5-10-5z" />
    <path d="m2 12 10 5 10-5" />
    <path d="m2 17 10 5 10-5" />
  </Icon>
);

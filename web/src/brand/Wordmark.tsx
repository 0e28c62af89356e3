import { LogoMarkShapes, MARK_GOLD } from './LogoMark';
import { LETTER_STROKE, setWords } from './letters';

const VIEW_WIDTH = 1713;
const VIEW_HEIGHT = 272;
const NAME_LEFT = 362;

const [FIRST_WORD, SECOND_WORD] = setWords(['ferro', 'watch'], NAME_LEFT, VIEW_WIDTH);

/** The mark followed by the product's name, `width` CSS pixels wide. */
export function Wordmark({ width = 280, className }: { width?: number; className?: string }) {
  return (
    <svg
      width={width}
      height={(width * VIEW_HEIGHT) / VIEW_WIDTH}
      viewBox={`0 0 ${VIEW_WIDTH} ${VIEW_HEIGHT}`}
      className={className}
      role="img"
      aria-label="Ferrowatch"
    >
      <LogoMarkShapes />
      <g fill="none" strokeWidth={LETTER_STROKE} strokeLinecap="round" strokeLinejoin="round">
        <path d={FIRST_WORD} stroke={MARK_GOLD} />
        <path d={SECOND_WORD} stroke="#ffffff" />
      </g>
    </svg>
  );
}

// Decimal text of a double rounded to a fixed number of decimals, from the
// double's exact binary value: the nearest decimal wins and an exact tie goes
// to the larger one. Number.prototype.toFixed agrees for ordinary positive
// inputs but switches to exponent notation at 1e21, rounds negative ties away
// from zero and writes "-0.0" for small negative values.

const view = new DataView(new ArrayBuffer(8));

/** The finite double x as (mantissa, exponent): x = mantissa * 2^exponent exactly. */
function decompose(x: number): { mantissa: bigint; exponent: number } {
  view.setFloat64(0, x);
  const high = view.getUint32(0);
  const low = view.getUint32(4);
  const biased = (high >>> 20) & 0x7ff;
  const fraction = (BigInt(high & 0xfffff) << 32n) | BigInt(low);
  if (biased === 0) return { mantissa: fraction, exponent: -1074 };
  return { mantissa: fraction | (1n << 52n), exponent: biased - 1075 };
}

/** `x` with exactly `digits` decimals (0 to 20). */
export function toFixedExact(x: number, digits: number): string {
  if (!Number.isFinite(x)) return String(x);
  const negative = x < 0;
  const { mantissa, exponent } = decompose(Math.abs(x));
  const scale = 10n ** BigInt(digits);
  // |x| * 10^digits = numerator / denominator, exactly.
  let numerator = mantissa * scale;
  let denominator = 1n;
  if (exponent >= 0) numerator <<= BigInt(exponent);
  else denominator <<= BigInt(-exponent);
  let scaled = numerator / denominator;
  const twice = 2n * (numerator % denominator);
  // Above half: away from zero. An exact half: towards the larger value,
  // which is away from zero for a positive x and towards zero for a negative one.
  if (twice > denominator || (twice === denominator && !negative)) scaled += 1n;
  let text = scaled.toString();
  if (digits > 0) {
    text = text.padStart(digits + 1, '0');
    text = `${text.slice(0, -digits)}.${text.slice(-digits)}`;
  }
  return negative && scaled !== 0n ? `-${text}` : text;
}

/**
 * The shortest decimal that reads back as `x` (what String(x) gives), written
 * without an exponent: 1e-7 as "0.0000001", 1e21 as "1000000000000000000000".
 * `x` is finite; -0 gives "0".
 */
export function plainDecimal(x: number): string {
  const text = String(x + 0);
  const e = text.indexOf('e');
  if (e < 0) return text;
  const negative = text.startsWith('-');
  const mantissa = text.slice(negative ? 1 : 0, e);
  const exponent = Number(text.slice(e + 1));
  const point = mantissa.indexOf('.');
  const digits = mantissa.replace('.', '');
  // Where the decimal point falls, counted in digits from the left.
  const place = (point < 0 ? mantissa.length : point) + exponent;
  let plain: string;
  if (place <= 0) plain = `0.${'0'.repeat(-place)}${digits}`;
  else if (place >= digits.length) plain = digits + '0'.repeat(place - digits.length);
  else plain = `${digits.slice(0, place)}.${digits.slice(place)}`;
  return negative ? `-${plain}` : plain;
}

/** Rounded to a whole number, halves going up (59.5 gives 60). */
export function roundHalfUp(x: number): number {
  // Math.round rounds halves towards +Infinity; `+ 0` turns -0 into 0.
  return Math.round(x) + 0;
}

// The timeline's tooltip, checked in the browser: hovered bar by bar with its
// track at several places of what scrolls it, it stays inside what the window
// shows, points its arrow at the hovered bar and never makes anything scroll
// while it is placed.

import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { OUTPUT } from './support';

/**
 * Where the timeline's track is put before its bars are hovered: scrolled
 * into view, with the track at the top or at the bottom of what its
 * scrolling box shows, and with that box scrolled to its end.
 */
type TrackPlace = 'in view' | 'at the top' | 'at the bottom' | 'scrolled to the end';
const TRACK_PLACES: TrackPlace[] = ['in view', 'at the top', 'at the bottom', 'scrolled to the end'];

/**
 * Scrolls the box that scrolls the track so that the track stands at
 * `where`; tells whether the track can be seen there (scrolled to its end,
 * a long page leaves it out of sight).
 */
function putTrack(where: TrackPlace): boolean {
  const track = document.querySelector<HTMLElement>('[data-testid=timeline-track]')!;
  let scroller = track.parentElement;
  while (scroller && !(getComputedStyle(scroller).overflowY === 'auto' && scroller.scrollHeight > scroller.clientHeight)) {
    scroller = scroller.parentElement;
  }
  if (!scroller) return true;
  const box = scroller.getBoundingClientRect();
  const bar = track.getBoundingClientRect();
  const shift = {
    'in view': 0,
    'at the top': bar.top - box.top - 2,
    'at the bottom': bar.bottom - box.bottom + 2,
    'scrolled to the end': scroller.scrollHeight,
  }[where];
  scroller.scrollTop += shift;
  const moved = track.getBoundingClientRect();
  return moved.top >= box.top && moved.bottom <= box.bottom;
}

/**
 * Notes, whenever the page measures the tooltip or a box around it, each box
 * around it that could then be scrolled sideways: a box standing out for a
 * moment would give that box a scroll bar, which takes its room from what
 * the box shows while the tooltip is placed.
 */
function watchPlacing() {
  const w = window as unknown as { __placing?: string[] };
  if (w.__placing) return;
  const placing: string[] = (w.__placing = []);
  const measure = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function (this: Element) {
    const tip = document.querySelector('[role=tooltip]');
    if (tip && this.contains(tip)) {
      for (let up = tip.parentElement; up; up = up.parentElement) {
        const { overflowX } = getComputedStyle(up);
        const scrolls = overflowX === 'auto' || overflowX === 'scroll' || up === document.documentElement;
        if (scrolls && up.scrollWidth > up.clientWidth + 1) {
          placing.push(`${up.tagName.toLowerCase()} scrolls sideways while placing: ${up.scrollWidth} > ${up.clientWidth}`);
        }
      }
    }
    return measure.call(this);
  };
}

/**
 * What is wrong with the tooltip now shown: it must lie wholly inside the
 * part of the window that shows it (the window cut by every box that clips
 * it), keep the block's label inside itself, and make nothing scroll
 * sideways, neither once placed nor while it was placed. Its arrow, between
 * its rounded corners, points at the centre of the hovered (raised) bar;
 * it is hidden only when the box had to be moved over the track, and
 * otherwise the box stands 8 px from the track.
 */
function tooltipPlaceProblems(): string[] {
  const w = window as unknown as { __placing: string[] };
  const out: string[] = [...new Set(w.__placing.splice(0))];
  const el = document.querySelector<HTMLElement>('[role=tooltip]')!;
  const tip = el.getBoundingClientRect();
  const seen = { left: 0, top: 0, right: document.documentElement.clientWidth, bottom: document.documentElement.clientHeight };
  for (let up = el.parentElement; up; up = up.parentElement) {
    const style = getComputedStyle(up);
    const box = up.getBoundingClientRect();
    if (style.overflowX !== 'visible') {
      seen.left = Math.max(seen.left, box.left + up.clientLeft);
      seen.right = Math.min(seen.right, box.left + up.clientLeft + up.clientWidth);
    }
    if (style.overflowY !== 'visible') {
      seen.top = Math.max(seen.top, box.top + up.clientTop);
      seen.bottom = Math.min(seen.bottom, box.top + up.clientTop + up.clientHeight);
    }
  }
  const r = (n: number) => Math.round(n);
  if (tip.left < seen.left - 0.5 || tip.right > seen.right + 0.5 || tip.top < seen.top - 0.5 || tip.bottom > seen.bottom + 0.5) {
    out.push(
      `tooltip at ${r(tip.left)}..${r(tip.right)} x ${r(tip.top)}..${r(tip.bottom)}, ` +
        `outside the visible ${r(seen.left)}..${r(seen.right)} x ${r(seen.top)}..${r(seen.bottom)}`,
    );
  }
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth !== width) out.push(`page ${document.documentElement.scrollWidth} wide`);
  // A tooltip may stand out of its card, but no box may come to scroll sideways.
  for (const box of Array.from(document.querySelectorAll<HTMLElement>('body *'))) {
    const { overflowX } = getComputedStyle(box);
    if ((overflowX === 'auto' || overflowX === 'scroll') && box.scrollWidth > box.clientWidth + 1) {
      out.push(`${box.tagName.toLowerCase()} scrolls sideways: ${box.scrollWidth} > ${box.clientWidth}`);
    }
  }
  const label = document.querySelector('[data-testid=tooltip-label]')!.getBoundingClientRect();
  if (label.left < tip.left - 0.5 || label.right > tip.right + 0.5) out.push('label runs out of the tooltip');
  const bars = Array.from(document.querySelectorAll<HTMLElement>('[data-testid=timeline-bar]'));
  const bar = bars.find((b) => b.style.zIndex === '1')!.getBoundingClientRect();
  const track = document.querySelector('[data-testid=timeline-track]')!.getBoundingClientRect();
  // The arrow is the box's last child.
  const arrowEl = el.lastElementChild as HTMLElement;
  const arrow = arrowEl.getBoundingClientRect();
  const overTrack = tip.bottom > track.top + 0.5 && tip.top < track.bottom - 0.5;
  if (getComputedStyle(arrowEl).visibility === 'hidden') {
    if (!overTrack) out.push('arrow hidden, box beside the track');
    return out;
  }
  const gap = tip.bottom <= track.top + 0.5 ? track.top - tip.bottom : tip.top - track.bottom;
  if (Math.abs(gap - 8) > 0.5) out.push(`box ${r(gap)} px from the track`);
  const pointsAt = (arrow.left + arrow.right) / 2;
  const centre = (bar.left + bar.right) / 2;
  if (Math.abs(pointsAt - centre) > 0.5) out.push(`arrow at ${r(pointsAt)}, bar at ${r(bar.left)}..${r(bar.right)}`);
  if (arrow.left < tip.left + 8 - 0.5 || arrow.right > tip.right - 8 + 0.5) out.push('arrow in a rounded corner');
  return out;
}

/**
 * Hovers every bar of the timeline in turn, with the track at each of its
 * places: its tooltip, with the block's whole label, stays inside what the
 * window shows of the page and points at the bar, and nothing scrolls
 * sideways while it is placed (see tooltipPlaceProblems).
 */
export async function tooltipProblems(page: Page, name: string): Promise<string[]> {
  const problems: string[] = [];
  await page.evaluate(watchPlacing);
  const bars = page.getByTestId('timeline-bar');
  const count = await bars.count();
  if (count === 0) return ['no timeline bars'];
  for (const where of TRACK_PLACES) {
    await page.mouse.move(0, 0);
    await bars.first().scrollIntoViewIfNeeded();
    if (!(await page.evaluate(putTrack, where))) continue;
    for (let i = 0; i < count; i++) {
      const box = await bars.nth(i).boundingBox();
      if (!box) continue;
      // The middle of the bar's visible part: later bars lie above earlier ones.
      await page.mouse.move(box.x + Math.min(box.width / 2, 2), box.y + box.height / 2);
      const tip = page.getByRole('tooltip');
      if (!(await tip.count())) {
        problems.push(`${where}, bar ${i}: no tooltip`);
        continue;
      }
      if (i === 0 || i === count - 1) {
        await page.screenshot({ path: join(OUTPUT, `${name}-tooltip-${where.replaceAll(' ', '-')}-${i}.png`) });
      }
      problems.push(...(await page.evaluate(tooltipPlaceProblems)).map((p) => `${where}, bar ${i}: ${p}`));
    }
  }
  await page.mouse.move(0, 0);
  return problems;
}


import { Fragment } from 'react';
import type { IntegrationsResponse } from '../data/types';
import { formatNumber } from '../format/numbers';
import { CheckIcon } from '../ui/icons';

interface Step {
  label: string;
  done: boolean;
}

function stepsOf(integrations: IntegrationsResponse): Step[] {
  return [
    { label: 'Mac App', done: integrations.desktop === true },
    { label: 'VS Code', done: integrations.vscode === true },
    { label: 'Browser', done: integrations.chrome === true },
  ];
}

const CheckMark = () => <CheckIcon size={12} data-testid="step-check" />;

/**
 * The three trackers as numbered steps, with how many are in place. Where the
 * row is short of room (the detail window at its smallest) the connector
 * lines give way; the steps and the counter stay on one line each.
 */
export function SetupSteps({ integrations }: { integrations: IntegrationsResponse }) {
  const steps = stepsOf(integrations);
  const doneCount = steps.filter((step) => step.done).length;
  return (
    <div className="mb-6 flex items-center gap-3">
      {steps.map((step, index) => (
        <Fragment key={step.label}>
          {index > 0 && (
            // The line leading to a step turns green once that step is done,
            // whatever the step before it shows.
            <div
              data-testid="step-connector"
              className={`h-px w-8 min-w-3 ${step.done ? 'bg-[#10b981]/40' : 'bg-(--border)'}`}
            />
          )}
          <div data-testid="setup-step" className="flex shrink-0 items-center gap-2">
            {step.done ? (
              <span className="flex h-5 w-5 items-center justify-center rounded-full bg-[#10b981]/20 text-[#34d399]">
                <CheckMark />
              </span>
            ) : (
              <span className="flex h-5 w-5 items-center justify-center rounded-full bg-white/5 text-[10px] text-(--text-tertiary)">
                {index + 1}
              </span>
            )}
            <span
              className={`text-xs whitespace-nowrap ${step.done ? 'text-(--text-primary)' : 'text-(--text-tertiary)'}`}
              data-testid="step-label"
            >
              {step.label}
            </span>
          </div>
        </Fragment>
      ))}
      <span className="ml-auto shrink-0 text-[11px] whitespace-nowrap text-(--text-tertiary)" data-testid="steps-counter">
        {formatNumber(doneCount)} of 3 set up
      </span>
    </div>
  );
}

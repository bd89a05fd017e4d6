import { BurnPanel } from './BurnPanel';
import { WeeklyGrid } from './WeeklyGrid';

/** The Work tab's area: the burn panel above the weekly grid. */
export function WorkView() {
  return (
    <section aria-label="Work" className="flex flex-col gap-4">
      <BurnPanel />
      <WeeklyGrid />
    </section>
  );
}

/** A small turning ring shown in a button while its action runs (white on the dark buttons). */
export function SaveSpinner({ className = 'border-white/40 border-t-white' }: { className?: string }) {
  return (
    <span
      aria-hidden="true"
      data-testid="save-spinner"
      className={`inline-block h-3.5 w-3.5 animate-spin rounded-full border-2 ${className}`}
    />
  );
}

import { useEffect, useState } from 'react';
import appIcon from '../assets/app_icon.png';
import { getVersion } from '../bridge';

/** The page's root view. For now it shows the product name and the running version. */
export function AppShell() {
  const [version, setVersion] = useState('');

  useEffect(() => {
    let live = true;
    getVersion().then(
      (value) => {
        if (live) setVersion(value);
      },
      () => {
        // Without a version the footer simply stays empty.
      },
    );
    return () => {
      live = false;
    };
  }, []);

  return (
    <div className="flex h-screen flex-col bg-slate-50 text-slate-900">
      <header className="flex items-center gap-3 border-b bg-white px-4 py-3">
        <img src={appIcon} alt="" className="h-8 w-8 rounded-lg" />
        <h1 className="text-lg font-semibold">Vellamorth</h1>
      </header>
      <main className="flex-1" />
      <footer className="flex h-9 items-center justify-end border-t bg-white px-4 text-[13px] text-slate-500">
        {version && <span>v{version}</span>}
      </footer>
    </div>
  );
}

import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { suppressContextMenu } from './contextMenu';
import { AppShell } from './views/AppShell';
import './index.css';

suppressContextMenu(document);

const rootElement = document.getElementById('root');
if (!rootElement) throw new Error('The page has no element "root"');

createRoot(rootElement).render(
  <StrictMode>
    <AppShell />
  </StrictMode>,
);

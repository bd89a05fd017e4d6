/** The settings dialog's Profile tab: the consultant's name and logo, with the logo's check and preview. */
import { convertFileSrc, hasShellBridge } from '../commands';
import type { BrandingValidation } from '../records';
import { useAppStore } from '../store';
import { BrowseField, Help, TextField } from './SettingsFields';
import { logoPreviewSrc, type SettingsForm } from './settingsForm';
import type { EditSettings } from './useSettingsForm';

const logoPreviewBox = 'h-10 w-10 rounded-md bg-slate-100 object-cover';

export function SettingsProfileTab({
  form,
  edit,
  logoCheck,
  onBrowseLogo,
}: {
  form: SettingsForm;
  edit: EditSettings;
  logoCheck: BrandingValidation | null;
  onBrowseLogo: () => void;
}) {
  const config = useAppStore((s) => s.config);
  const previewPath = (logoCheck?.iconPath || config?.consultantLogoIconPath || '').trim();
  // The icon file is prepared when a logo is saved; until then there is no image to load, and
  // the preview keeps its place empty instead of showing a broken image.
  const logoSaved = (config?.consultantLogoIconPath ?? '').trim() !== '';

  return (
    <>
      <TextField
        label="Consultant name"
        value={form.consultantName}
        placeholder="Your consulting brand"
        onChange={(consultantName) => edit({ consultantName })}
      />
      <div>
        <BrowseField
          label="Consultant logo path"
          value={form.consultantLogoPath}
          placeholder="/home/you/branding/logo.png"
          onChange={(consultantLogoPath) => edit({ consultantLogoPath })}
          onBrowse={onBrowseLogo}
        />
        <Help>Pick a local image file. The app validates it and converts it for branding.</Help>
        {logoCheck && (
          <div
            data-testid="logo-check"
            className={`mt-2 rounded-md border px-3 py-2 text-xs ${
              logoCheck.ok ? 'border-emerald-200 bg-emerald-50 text-emerald-700' : 'border-red-200 bg-red-50 text-red-700'
            }`}
          >
            <div className="font-semibold">{logoCheck.ok ? 'Logo accepted' : 'Logo needs attention'}</div>
            <div>{`Source image: ${logoCheck.width}x${logoCheck.height} · ${logoCheck.format}`}</div>
            {logoCheck.errors.length > 0 && (
              <ul className="mt-1 list-disc pl-4">
                {logoCheck.errors.map((text) => (
                  <li key={text}>{text}</li>
                ))}
              </ul>
            )}
            {logoCheck.warnings.length > 0 && (
              <ul className="mt-1 list-disc pl-4 text-amber-700">
                {logoCheck.warnings.map((text) => (
                  <li key={text}>{text}</li>
                ))}
              </ul>
            )}
          </div>
        )}
        {previewPath && hasShellBridge() && (
          <div className="mt-2 flex items-center gap-3 rounded-md border border-gray-200 px-3 py-2">
            {logoSaved ? (
              <img src={logoPreviewSrc(convertFileSrc, previewPath, config)} alt="Logo preview" className={logoPreviewBox} />
            ) : (
              <span data-testid="logo-preview-placeholder" aria-hidden="true" className={`block ${logoPreviewBox}`} />
            )}
            <span className="text-xs text-gray-500">Toolbar preview</span>
          </div>
        )}
      </div>
    </>
  );
}

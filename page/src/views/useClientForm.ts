/**
 * The clients editor's form: the client being edited as typed, the project being added, whether
 * anything changed, the two-step delete, the running action and the error note. Another client
 * chosen in the store starts the form again from it.
 */
import { useState } from 'react';
import type { Client } from '../records';
import { useAppStore } from '../store';
import { addProject, clientFormFrom, clientSaveErrorText } from './clientForm';

export function useClientForm() {
  const editingClient = useAppStore((s) => s.editingClient);
  const saveClient = useAppStore((s) => s.saveClient);
  const deleteClient = useAppStore((s) => s.deleteClient);

  const [source, setSource] = useState(editingClient);
  const [form, setForm] = useState(() => clientFormFrom(editingClient));
  const [newProject, setNewProject] = useState('');
  const [changed, setChanged] = useState(false);
  const [error, setError] = useState('');
  const [deleteArmed, setDeleteArmed] = useState(false);
  const [busy, setBusy] = useState<'' | 'save' | 'delete'>('');

  if (source !== editingClient) {
    setSource(editingClient);
    setForm(clientFormFrom(editingClient));
    setNewProject('');
    setError('');
    setDeleteArmed(false);
    setChanged(false);
  }

  const isNew = !form.id;
  const retainer = form.billingModel !== 'hourly';

  const edit = (next: Client) => {
    setForm(next);
    setChanged(true);
  };

  /** Adds the typed project; blank text adds nothing. */
  const addNewProject = () => {
    if (!newProject.trim()) return;
    edit(addProject(form, newProject));
    setNewProject('');
  };

  const save = async () => {
    if (!form.name.trim()) return;
    if (retainer && (form.retainerFee ?? 0) <= 0) {
      setError('Monthly retainer fee is required for retainer billing models.');
      return;
    }
    setBusy('save');
    setError('');
    try {
      await saveClient(isNew ? { ...form, active: true } : form);
      setChanged(false);
    } catch (failure) {
      setError(clientSaveErrorText(failure));
    } finally {
      setBusy('');
    }
  };

  /** The first press arms the delete and warns; the second deletes. */
  const remove = async () => {
    if (!deleteArmed) {
      setDeleteArmed(true);
      setError('');
      return;
    }
    setBusy('delete');
    setError('');
    try {
      await deleteClient(form.id);
    } catch (failure) {
      setError(`Delete failed: ${String(failure)}`);
    } finally {
      setBusy('');
    }
  };

  return {
    form,
    edit,
    isNew,
    retainer,
    newProject,
    setNewProject,
    addNewProject,
    changed,
    error,
    deleteArmed,
    busy,
    save,
    remove,
  };
}

// Installs the render log's hook; imported first by the test set-up, before react-dom loads.
import { installRenderLog } from './renderLog';

installRenderLog();

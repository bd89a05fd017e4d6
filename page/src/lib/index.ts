export * from './colors';
export * from './currencies';
export * from './dates';
export * from './hours';
export * from './locale';
export * from './money';
export * from './sentDates';

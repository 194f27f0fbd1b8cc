-- Printing through the fiscal-document server: whether a company prints its cancelled notes with
-- the cancelled stamp, and whether it prints its notes through PDFs rather than on the server's
-- printer.

ALTER TABLE MERVA_VEN.PARAMETROS ADD NFE_TARJA_CANCELADA INTEGER;
ALTER TABLE MERVA_VEN.PARAMETROS ADD IMPRIME_DOCUMENTO_PDF INTEGER;

-- Company 1's printing preferences: its notes print as PDFs ("Imprime" exports the DANFE of each
-- valid note, merges them into one file and hands it to the desktop's printing) and a cancelled
-- note prints as the conference copy marked "Cancelado", which "Preview" shows too. Romaneio 501
-- holds both kinds: notes 1236 and 1237 authorised, 1238 cancelled. Company 2 keeps printing on the
-- fiscal-document server's printer.
UPDATE MERVA_VEN.PARAMETROS SET NFE_TARJA_CANCELADA = 1, IMPRIME_DOCUMENTO_PDF = 1 WHERE CODIGO_EMPRESA = 1;

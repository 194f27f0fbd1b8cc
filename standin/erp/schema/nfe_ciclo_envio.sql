-- What the NF-e send, resolve and cancellation of the kit-mode manager keep on the note: the batch
-- receipt, the authorised nfeProc, the registered cancellation event and the cancellation's data.
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD NUMERO_RECIBO VARCHAR2(15);
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD ARQUIVO_NFE CLOB;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD XML_CANCELAMENTO CLOB;
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD JUSTIFICATIVA_CANCELAMENTO VARCHAR2(255);
-- How often the ERP's cancellation routine ran for a note (its side effects must happen once).
ALTER TABLE MERVA_NFE.NOTA_FISCAL ADD CANCELAMENTOS_ERP INTEGER;

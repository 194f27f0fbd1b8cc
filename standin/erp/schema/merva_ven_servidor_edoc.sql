-- MERVA_VEN for the server-mode document manager: order categories whose notes are issued as a
-- document without fiscal value (1), whose receipts the manager prints instead of the DANFE.
ALTER TABLE MERVA_VEN.CATEGORIA_PEDIDO ADD GERA_DOC_SEM_VALIDADE_FISCAL INTEGER;

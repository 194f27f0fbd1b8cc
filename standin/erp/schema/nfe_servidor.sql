-- The lots of NF-e sent through the fiscal-document server: one number per lot, never reused.
CREATE SEQUENCE MERVA_NFE.SQ_NUMERO_LOTE START WITH 1;

-- MERVA_FIS: the company's assets; a vehicle's fleet number is its asset number.
CREATE TABLE MERVA_FIS.BEM (
  ID_BEM            INTEGER PRIMARY KEY,
  NUMERO_PATRIMONIO VARCHAR2(30),
  DESCRICAO         VARCHAR2(120)
);

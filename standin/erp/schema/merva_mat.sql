-- MERVA_MAT: materials, notes and integrations.

-- Outside APIs the installation integrates with, and the resources each one offers.
CREATE TABLE MERVA_MAT.INTEGRACAO_API (
  ID_INTEGRACAO_API INTEGER PRIMARY KEY,
  NOME              VARCHAR2(100) NOT NULL,
  URL               VARCHAR2(500)
);

CREATE TABLE MERVA_MAT.INTEGRACAO_RECURSO (
  ID_INTEGRACAO_API INTEGER NOT NULL,
  NOME_RECURSO      VARCHAR2(100) NOT NULL
);

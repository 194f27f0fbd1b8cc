-- MERVA: what each database user may see and do (read by MERVA.PERMISSAO_EMPRESA and the
-- rights functions of MERVA.PKG_MERVA).

-- The companies each user may work with.
CREATE TABLE MERVA.USUARIO_EMPRESA (
  USUARIO        VARCHAR2(30) NOT NULL,
  CODIGO_EMPRESA INTEGER NOT NULL
);

-- Rights of a user on a screen (1 = forbidden). A row whose TELA is null holds the user's rights
-- on every screen that has no row of its own.
CREATE TABLE MERVA.PERMISSAO_TELA (
  USUARIO   VARCHAR2(30) NOT NULL,
  TELA      VARCHAR2(60),
  NO_INSERT INTEGER,
  NO_UPDATE INTEGER,
  NO_DELETE INTEGER
);

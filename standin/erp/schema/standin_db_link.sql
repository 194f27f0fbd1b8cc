-- The stand-in's database links: each row attaches another database file to every connection
-- under the link's name, so that "MERVA_VEN.PEDIDO@MASTER" reaches its table there.
-- ARQUIVO: the file's path, relative to this database file's folder.
CREATE TABLE STANDIN_DB_LINK (
  NOME    VARCHAR2(30) NOT NULL,
  ARQUIVO VARCHAR2(400) NOT NULL
);

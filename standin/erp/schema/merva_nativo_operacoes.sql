-- MERVA: the e-mail templates and the queue of e-mail notifications that the kit-mode manager
-- fills after a send (the carriers' e-mail) and that the notification sender empties.

-- Templates: placeholders are words in angle brackets, replaced without regard to letter case.
CREATE TABLE MERVA.AUTO_TEXTO (
  ID_AUTO_TEXTO           INTEGER PRIMARY KEY,
  DESCRICAO               VARCHAR2(100),
  ASSUNTO                 VARCHAR2(200),
  MENSAGEM                VARCHAR2(4000),
  ID_PROCESSO_NOTIFICACAO INTEGER
);

-- One message to send. TIPO 'E' e-mail; ENVIADO 0 waiting, 1 sent. TABELA and CHAVE name the
-- document the message is about.
CREATE TABLE MERVA.NOTIFICACAO (
  ID_NOTIFICACAO          INTEGER PRIMARY KEY,
  ID_PROCESSO_NOTIFICACAO INTEGER,
  DATA_CRIACAO            DATE,
  USUARIO_CRIACAO         VARCHAR2(30),
  TIPO                    VARCHAR2(1),
  REMETENTE               VARCHAR2(100),
  DESTINATARIO            VARCHAR2(2000),  -- several addresses joined by ";"
  ASSUNTO                 VARCHAR2(200),
  MENSAGEM                CLOB,
  ENVIADO                 INTEGER,
  TABELA                  VARCHAR2(60),
  CHAVE                   VARCHAR2(60),
  CODIGO_EMPRESA          INTEGER
);

CREATE SEQUENCE MERVA.SQ_NOTIFICACAO START WITH 1;

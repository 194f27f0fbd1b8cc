-- MERVA_FRO: the fleet register.

-- Owners of equipment.
CREATE TABLE MERVA_FRO.PROPRIETARIO (
  CODIGO_PROPRIETARIO INTEGER PRIMARY KEY,
  DESCRICAO           VARCHAR2(100) NOT NULL,
  ID_ENTIDADE         INTEGER
);

-- Vehicles and other equipment. ATIVO_INATIVO: A active, I inactive. TIPO_RODADO: 01 truck,
-- 02 toco, 03 tractor unit ("Cavalo Mecânico"), 04 van, 05 utility, 06 other (trailers).
-- TIPO_CARROCERIA: 00 none, 01 open, 02 closed, 03 bulk, 04 container, 05 sider.
-- ID_ENTIDADE_MOTORISTA: the driver registered for the vehicle.
CREATE TABLE MERVA_FRO.EQUIPAMENTO (
  CODIGO_EQUIPAMENTO    INTEGER PRIMARY KEY,
  DESCRICAO             VARCHAR2(100) NOT NULL,
  ATIVO_INATIVO         VARCHAR2(1),
  NUMERO_PLACA          VARCHAR2(8),
  RENAVAM               VARCHAR2(11),
  RNTRC                 VARCHAR2(8),
  TIPO_RODADO           VARCHAR2(2),
  TIPO_CARROCERIA       VARCHAR2(2),
  TARA_KG               REAL,
  CAPACIDADE_KG         REAL,
  CAPACIDADE_M3         REAL,
  UF                    VARCHAR2(2),
  CODIGO_PROPRIETARIO   INTEGER,
  ID_ENTIDADE_MOTORISTA INTEGER
);

-- Trailers registered with a tractor unit, in the order of the key.
CREATE TABLE MERVA_FRO.EQUIPAMENTO_VINCULADO (
  ID_EQUIPAMENTO_VINCULADO     INTEGER PRIMARY KEY,
  CODIGO_EQUIPAMENTO           INTEGER NOT NULL,
  CODIGO_EQUIPAMENTO_VINCULADO INTEGER NOT NULL
);

-- Both companies reach the fiscal-document server stand-in that scripts/run starts on loopback
-- (port 8095), with the demo login it knows; its replies separate fields by "|".
UPDATE MERVA_NFE.PARAMETROS
   SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = 8095, EDOC_GRUPO = 'demo', EDOC_USUARIO = 'mdfe',
       EDOC_SENHA = 'demo-edoc', EDOC_DELIMITADOR = '|'
 WHERE CODIGO_EMPRESA IN (1, 2);
